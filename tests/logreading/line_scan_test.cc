// The line scans, vector and portable, against their definitions on texts
// full of line feeds and pair characters, from every start to every bound.
#include "logreading/line_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "logreading/measure.h"
#include "support/test_support.h"

namespace {

// The definition, one position at a time.
const char *FirstWantedLine(const char *p, const char *last) {
  for (; p < last; ++p) {
    if (*p == '\n' && kyv::IsWantedFirst(p[kyv::kWantedAfter])) return p;
  }
  return last;
}

const char *FirstBarOrLineFeed(const char *p, const char *last) {
  for (; p < last; ++p) {
    if (*p == '|' || *p == '\n') return p;
  }
  return last;
}

const char *FirstLineFeed(const char *p, const char *last) {
  for (; p < last; ++p) {
    if (*p == '\n') return p;
  }
  return last;
}

// Characters drawn mostly from those the scan looks at.
std::string RandomText(uint32_t seed, std::size_t size) {
  static const char kAlphabet[] = "\n\n\nIDERSHC xX|";
  std::string text;
  uint32_t state = seed * 2654435761u + 1u;
  for (std::size_t i = 0; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    text += kAlphabet[state % (sizeof kAlphabet - 1)];
  }
  return text;
}

// Each scan: the vector one, the portable one and the definition.
struct Scan {
  const char *name;
  const char *(*vector)(const char *, const char *);
  const char *(*portable)(const char *, const char *);
  const char *(*definition)(const char *, const char *);
};

TEST(LineScan, VectorAndPortableFindWhatTheDefinitionsFind) {
  const Scan scans[] = {
      {"wanted line", kyv::FindWantedLine, kyv::FindWantedLineScalar,
       FirstWantedLine},
      {"bar or line feed", kyv::FindBarOrLineFeed, kyv::FindBarOrLineFeedScalar,
       FirstBarOrLineFeed},
      {"line feed", kyv::FindLineFeed, kyv::FindLineFeedScalar, FirstLineFeed},
  };
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const kyv_test::ExactText text(RandomText(seed, 120));
    const char *end = text.end() - kyv::kWantedAfter;
    for (const char *p = text.get(); p <= end; ++p) {
      for (const char *last = p; last <= end; ++last) {
        for (const Scan &scan : scans) {
          const char *expected = scan.definition(p, last);
          ASSERT_EQ(scan.vector(p, last), expected)
              << scan.name << ", seed " << seed << " from " << p - text.get()
              << " to " << last - text.get();
          ASSERT_EQ(scan.portable(p, last), expected)
              << scan.name << " (portable), seed " << seed << " from "
              << p - text.get() << " to " << last - text.get();
        }
      }
    }
  }
}

TEST(LineScan, WantsExactlyTheFourFirstCharacters) {
  for (int c = 1; c < 256; ++c) {
    const bool listed = c == 'I' || c == 'D' || c == 'E' || c == 'R';
    ASSERT_EQ(kyv::IsWantedFirst(char(c)), listed) << c;
    // The line feed at each offset of a block, its message column in the
    // next block.
    for (int k = 0; k < 16; ++k) {
      std::string t(48, 'x');
      t[std::size_t(k)] = '\n';
      t[std::size_t(k + kyv::kWantedAfter)] = char(c);
      const kyv_test::ExactText text(t);
      const char *last = text.end() - kyv::kWantedAfter;
      ASSERT_EQ(kyv::FindWantedLine(text.get(), last),
                listed ? text.get() + k : last)
          << c << " at " << k;
    }
  }
}

// The text measure on exact-size buffers: it stops at the terminator or at
// its limit, whichever comes first.
TEST(MeasureText, StopsAtTheTerminatorOrTheLimit) {
  for (std::size_t size = 0; size <= 9; ++size) {
    const kyv_test::ExactText text(std::string(size, 'x'));
    for (std::size_t max = 0; max <= size + 1; ++max) {
      EXPECT_EQ(kyv::MeasureText(text.get(), max), max < size ? max : size)
          << size << ' ' << max;
    }
  }
}

}  // namespace
