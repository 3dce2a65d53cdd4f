// The line scan, vector and portable, against its definition on texts full
// of line feeds and pair characters, from every start to every bound.
#include "logreading/line_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/test_support.h"

namespace {

// The definition, one position at a time.
const char *FirstWantedLine(const char *p, const char *last) {
  for (; p < last; ++p) {
    if (*p == '\n' &&
        kyv::IsWantedPair(p[kyv::kWantedPairFirst], p[kyv::kWantedPairEnd])) {
      return p;
    }
  }
  return last;
}

// Characters drawn mostly from those the scan looks at.
std::string RandomText(uint32_t seed, std::size_t size) {
  static const char kAlphabet[] = "\n\n\nIDERnie xX";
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

TEST(LineScan, VectorAndPortableFindTheFirstWantedLine) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const kyv_test::ExactText text(RandomText(seed, 120));
    const char *end = text.end() - kyv::kWantedPairEnd;
    for (const char *p = text.get(); p <= end; ++p) {
      for (const char *last = p; last <= end; ++last) {
        const char *expected = FirstWantedLine(p, last);
        ASSERT_EQ(kyv::FindWantedLine(p, last), expected)
            << "seed " << seed << " from " << p - text.get() << " to "
            << last - text.get();
        ASSERT_EQ(kyv::FindWantedLineScalar(p, last), expected)
            << "seed " << seed << " from " << p - text.get() << " to "
            << last - text.get();
      }
    }
  }
}

TEST(LineScan, WantsExactlyTheFourPairs) {
  const std::string wanted[] = {"In", "Di", "En", "Re"};
  for (int a = 1; a < 256; ++a) {
    for (int b = 1; b < 256; ++b) {
      const std::string pair = {char(a), char(b)};
      bool listed = false;
      for (const auto &w : wanted) listed = listed || w == pair;
      ASSERT_EQ(kyv::IsWantedPair(char(a), char(b)), listed) << a << ' ' << b;
      // Every position of a block: the pair after a line feed at offset k.
      if (!listed && b != 'n' && b != 'i' && b != 'e') continue;
      std::string line(48, 'x');
      for (int k = 0; k < 16; ++k) {
        std::string t = line;
        t[std::size_t(k)] = '\n';
        t[std::size_t(k + kyv::kWantedPairFirst)] = char(a);
        t[std::size_t(k + kyv::kWantedPairEnd)] = char(b);
        const kyv_test::ExactText text(t);
        const char *last = text.end() - kyv::kWantedPairEnd;
        ASSERT_EQ(kyv::FindWantedLine(text.get(), last),
                  listed ? text.get() + k : last)
            << a << ' ' << b << " at " << k;
      }
    }
  }
}

}  // namespace
