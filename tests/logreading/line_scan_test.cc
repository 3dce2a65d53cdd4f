// The line scans, vector and portable, against their definitions on texts
// full of line feeds and pair characters, from every start to every bound.
#include "logreading/line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "logreading/measure.h"
#include "support/test_support.h"

namespace {

// The definition, one position at a time.
const char *FirstWantedLine(const char *p, const char *last) {
  for (; p < last; ++p) {
    if (*p == '\n' && kyv::IsWantedMessage(p + kyv::kWantedAfter)) return p;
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

const char *LastLineFeed(const char *p, const char *last) {
  for (const char *q = last; q > p; --q) {
    if (q[-1] == '\n') return q - 1;
  }
  return last;
}

const char *FirstWordEnd(const char *p, const char *last) {
  for (; p < last; ++p) {
    if (*p == ' ' || *p == '\r' || *p == '\n') return p;
  }
  return last;
}

// Characters drawn mostly from those the scan looks at, so that the wanted
// beginnings and near misses ("Ia", "Rec") are common.
std::string RandomText(uint32_t seed, std::size_t size) {
  static const char kAlphabet[] = "\n\n\nIncDiaEdRemxS |\r";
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
      {"last line feed", kyv::FindLastLineFeed, kyv::FindLastLineFeedScalar,
       LastLineFeed},
      {"word end", kyv::FindWordEnd, kyv::FindWordEndScalar, FirstWordEnd},
  };
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const kyv_test::ExactText text(RandomText(seed, 120));
    const char *end = text.end() - (kyv::kWantedReach - 1);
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

// The chunk scan's masks hold the definition's positions, chunk by chunk.
TEST(LineScan, ChunksHoldTheWantedLinesTheDefinitionFinds) {
  constexpr long kReach = kyv::kChunk + kyv::kWantedReach - 1;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const kyv_test::ExactText text(RandomText(seed, 300));
    const char *end = text.end() - kReach;
    for (const char *p = text.get(); p <= end + kyv::kChunk; ++p) {
      for (const char *last = p - std::min<long>(p - text.get(), kyv::kChunk);
           last <= end; last += 7) {
        kyv::ChunkMask wanted = 0;
        kyv::ChunkMask portable_wanted = 0;
        const char *chunk = kyv::FindWantedChunk(p, last, &wanted);
        ASSERT_EQ(kyv::FindWantedChunkScalar(p, last, &portable_wanted), chunk);
        ASSERT_EQ(portable_wanted, wanted);
        // Every chunk before it has none; it has the definition's.
        ASSERT_EQ(FirstWantedLine(p, chunk), chunk);
        kyv::ChunkMask expected = 0;
        if (chunk <= last) {
          for (long i = 0; i < kyv::kChunk; ++i) {
            if (FirstWantedLine(chunk + i, chunk + i + 1) == chunk + i) {
              expected |= kyv::ChunkMask{1} << i;
            }
          }
          ASSERT_NE(expected, kyv::ChunkMask{0});
        }
        ASSERT_EQ(wanted, expected)
            << "seed " << seed << " from " << p - text.get() << " to "
            << last - text.get();
      }
    }
  }
}

TEST(LineScan, WantsTheFourBeginningsAndPassesTheOtherMessages) {
  struct Case {
    const char *message;
    bool wanted;
  };
  const Case cases[] = {
      {"Incoming call: ", true},
      {"Dial: 2:5010/1", true},
      {"End EMSI session:", true},
      {"Remote system:", true},
      {"Receiving x.pkt", false},
      {"Ring", false},
      {"EMSI handshake", false},
      {"Sending x.pkt", false},
      {"Hang up", false},
      {"Line busy", false},
      {"Modem initialised", false},
      {"Waiting for calls", false},
      {"Inx", false},
  };
  for (const Case &c : cases) {
    // The line feed at each offset of a block, its message in the next.
    for (int k = 0; k < 16; ++k) {
      std::string t(std::size_t(k), 'x');
      t += '\n';
      t += std::string(15, '0');
      t += c.message;
      t += std::string(48, 'x');
      const kyv_test::ExactText text(t);
      const char *last = text.end() - (kyv::kWantedReach - 1);
      ASSERT_EQ(kyv::FindWantedLine(text.get(), last),
                c.wanted ? text.get() + k : last)
          << c.message << " at " << k;
    }
  }
}

// Every key, high bit or not, at every position of a chunk: the vector scans
// look keys up as the scalar table does. With "xx" after it, a message's key
// is its first character.
TEST(LineScan, JudgesEveryKeyAsTheTableDoes) {
  static_assert(kyv::MessageKey('\x9c', 'x', 'x') == 0x9c);
  for (int key = 1; key < 256; ++key) {
    for (int k = 0; k < kyv::kChunk; ++k) {
      std::string t(std::size_t(k), 'x');
      t += '\n';
      t += std::string(15, '0');
      t += {char(key), 'x', 'x'};
      t += std::string(80, 'x');
      const kyv_test::ExactText text(t);
      const bool wanted = kyv::IsWantedKey(static_cast<unsigned char>(key));
      const char *last = text.end() - (kyv::kWantedReach - 1);
      ASSERT_EQ(kyv::FindWantedLine(text.get(), last),
                wanted ? text.get() + k : last)
          << key << " at " << k;
      kyv::ChunkMask mask = 0;
      kyv::FindWantedChunk(text.get(), last - kyv::kChunk, &mask);
      ASSERT_EQ(mask, wanted ? kyv::ChunkMask{1} << k : kyv::ChunkMask{0})
          << key << " at " << k;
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
