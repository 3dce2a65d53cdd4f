// The line scans of every variant that can run here (scan_variants.h), the
// portable one included, against their definitions on texts full of line
// feeds and pair characters, from every start to every bound.
#include "logreading/line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "logreading/crt.h"
#include "logreading/scan_variants.h"
#include "logreading/variants.h"
#include "support/test_support.h"

namespace {

using kyv::ScanVariant;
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

class LineScan : public ::testing::TestWithParam<ScanVariant> {
 protected:
  const kyv::LineScans &scans() const { return GetParam().scans; }
};

// Each scan of the variant and its definition.
struct Scan {
  const char *name;
  const char *(*variant)(const char *, const char *);
  const char *(*definition)(const char *, const char *);
};

TEST_P(LineScan, FindsWhatTheDefinitionsFind) {
  const kyv::LineScans &s = scans();
  const Scan table[] = {
      {"wanted line", s.find_wanted_line, FirstWantedLine},
      {"bar or line feed", s.find_bar_or_line_feed, FirstBarOrLineFeed},
      {"line feed", s.find_line_feed, FirstLineFeed},
      {"last line feed", s.find_last_line_feed_or_last, LastLineFeed},
      {"word end", s.find_word_end, FirstWordEnd},
  };
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const kyv_test::ExactText text(RandomText(seed, 120));
    const char *end = text.end() - (kyv::kWantedReach - 1);
    for (const char *p = text.get(); p <= end; ++p) {
      for (const char *last = p; last <= end; ++last) {
        for (const Scan &scan : table) {
          ASSERT_EQ(scan.variant(p, last), scan.definition(p, last))
              << scan.name << ", seed " << seed << " from " << p - text.get()
              << " to " << last - text.get();
        }
      }
    }
  }
}

// The chunk scan's masks hold the definition's positions, chunk by chunk:
// the wanted lines of each chunk, and none in the chunks before it.
::testing::AssertionResult ChunkAsDefined(const kyv::LineScans &scans,
                                          const char *p, const char *last) {
  kyv::ChunkMask wanted = 0;
  const char *chunk = scans.find_wanted_chunk(p, last, &wanted);
  if (FirstWantedLine(p, chunk) != chunk) {
    return ::testing::AssertionFailure() << "passed over a wanted line";
  }
  kyv::ChunkMask expected = 0;
  if (chunk <= last) {
    for (long i = 0; i < kyv::kChunk; ++i) {
      if (FirstWantedLine(chunk + i, chunk + i + 1) == chunk + i) {
        expected |= kyv::ChunkMask{1} << i;
      }
    }
    if (expected == 0) {
      return ::testing::AssertionFailure() << "stopped at a chunk without";
    }
  } else if (chunk - last > kyv::kChunk) {
    return ::testing::AssertionFailure() << "ran past the last chunk";
  }
  if (wanted != expected) {
    return ::testing::AssertionFailure()
           << "mask " << wanted << ", definition " << expected;
  }
  return ::testing::AssertionSuccess();
}

TEST_P(LineScan, ChunksHoldTheWantedLinesTheDefinitionFinds) {
  constexpr long kReach = kyv::kChunk + kyv::kWantedReach - 1;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const kyv_test::ExactText text(RandomText(seed, 300));
    const char *end = text.end() - kReach;
    for (const char *p = text.get(); p <= end + kyv::kChunk; ++p) {
      for (const char *last = p - std::min<long>(p - text.get(), kyv::kChunk);
           last <= end; last += 7) {
        ASSERT_TRUE(ChunkAsDefined(scans(), p, last))
            << "seed " << seed << " from " << p - text.get() << " to "
            << last - text.get();
      }
    }
  }
}

// Line feeds every few characters, and messages that begin like the wanted
// ones or nearly, or with the high bit set.
TEST_P(LineScan, ChunksOfNearMissesHoldWhatTheDefinitionFinds) {
  constexpr long kReach = kyv::kChunk + kyv::kWantedReach - 1;
  static const char *const kPieces[] = {"\n0123456789abcde",
                                        "Inc",
                                        "Dia",
                                        "End",
                                        "Rem",
                                        "Rec",
                                        "\n",
                                        "x",
                                        " ",
                                        "\xbe",
                                        "\x80"};
  uint32_t state = 7;
  for (int round = 0; round < 300; ++round) {
    std::string t;
    while (t.size() < 400) {
      state = state * 1103515245u + 12345u;
      t += kPieces[(state >> 16) % (sizeof kPieces / sizeof kPieces[0])];
    }
    const kyv_test::ExactText text(t);
    const char *last = text.end() - kReach;
    for (const char *p = text.get(); p <= last; p += 5) {
      ASSERT_TRUE(ChunkAsDefined(scans(), p, last)) << round;
    }
  }
}

TEST_P(LineScan, WantsTheFourBeginningsAndPassesTheOtherMessages) {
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
      ASSERT_EQ(scans().find_wanted_line(text.get(), last),
                c.wanted ? text.get() + k : last)
          << c.message << " at " << k;
    }
  }
}

// Every key, high bit or not, at every position of a chunk: the vector scans
// look keys up as the portable table does. With "xx" after it, a message's key
// is its first character.
TEST_P(LineScan, JudgesEveryKeyAsTheTableDoes) {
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
      ASSERT_EQ(scans().find_wanted_line(text.get(), last),
                wanted ? text.get() + k : last)
          << key << " at " << k;
      kyv::ChunkMask mask = 0;
      scans().find_wanted_chunk(text.get(), last - kyv::kChunk, &mask);
      ASSERT_EQ(mask, wanted ? kyv::ChunkMask{1} << k : kyv::ChunkMask{0})
          << key << " at " << k;
    }
  }
}

// The variant's measure against its definition on a text aligned to 64
// bytes, with the terminator at each place of a block of 64 (the vector
// measures read whole aligned blocks) and more text after it, from every
// start before it, with limits short of it, at it and past it.
TEST_P(LineScan, MeasuresUpToTheTerminatorWhereverItFallsInItsBlock) {
  constexpr std::size_t kBlock = 64;
  alignas(kBlock) char buffer[4 * kBlock];
  const std::string filler = RandomText(3, sizeof buffer);
  for (std::size_t terminator = kBlock; terminator < 2 * kBlock; ++terminator) {
    filler.copy(buffer, sizeof buffer);
    buffer[terminator] = '\0';
    for (std::size_t from = 0; from <= terminator; ++from) {
      const std::size_t length = terminator - from;
      for (const std::size_t max :
           {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16},
            std::size_t{17}, length / 2, length - 1, length, length + 1,
            length + kBlock, ~std::size_t{0}}) {
        ASSERT_EQ(scans().measure_text(buffer + from, max),
                  max < length ? max : length)
            << "terminator at " << terminator << ", from " << from << ", limit "
            << max;
      }
    }
  }
}

// The text measures of both C libraries on exact-size buffers: each stops at
// the terminator or at its limit, whichever comes first, at every place of
// the hand-made one's steps of sixteen.
TEST(MeasureText, StopsAtTheTerminatorOrTheLimit) {
  for (auto measure : {kyv::MeasureTextByHand, kyv::MeasureText}) {
    for (std::size_t size = 0; size <= 40; ++size) {
      const kyv_test::ExactText text(std::string(size, 'x'));
      for (std::size_t max = 0; max <= size + 1; ++max) {
        EXPECT_EQ(measure(text.get(), max), max < size ? max : size)
            << size << ' ' << max;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, LineScan, kyv_test::RunnableVariants(),
                         kyv_test::VariantName);

// The variants: the portable one first, the loaded one the fastest, and on
// x86 SSE2 next.
TEST(ScanVariants, OfferThePortableScansAndLoadTheFastest) {
  const auto variants = kyv::RunnableVariants();
  ASSERT_FALSE(variants.empty());
  EXPECT_STREQ(variants.front().name, "portable");
  EXPECT_EQ(&kyv::LoadedVariant(), &variants.back());
  if (variants.size() > 1) {
    EXPECT_STREQ(variants[1].name, "sse2");
  }
}

}  // namespace
