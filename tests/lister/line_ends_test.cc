// The line end conversion: every version writes what a plain reading of the
// rule writes, whatever the alignment and wherever the blocks are cut.
#include "lister/reading/line_ends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "loggen/log_generator.h"

namespace {

using kyv_lister::LineEndConverter;
using kyv_lister::LineEndConverters;
using kyv_lister::LineEndState;

// The rule read plainly: a line feed or a NUL, and the CRs right before it,
// become CR LF; other CRs stay, those at the end too.
std::string Converted(const std::string &text) {
  std::string out;
  std::size_t crs = 0;
  for (const char c : text) {
    if (c == '\r') {
      ++crs;
      continue;
    }
    if (c == '\n' || c == '\0') {
      out += "\r\n";
    } else {
      out.append(crs, '\r');
      out += c;
    }
    crs = 0;
  }
  return out.append(crs, '\r');
}

// Converts each block in turn with one version, each block in a buffer of
// its exact size at the given offset from an aligned start, and the output
// in a buffer of exactly the room the version may use; the held CRs, if
// any, at the end. *seen (when not null) gets the state after the last.
std::string ConvertBlocks(const LineEndConverter &version,
                          const std::vector<std::string> &blocks,
                          std::size_t offset, LineEndState state,
                          LineEndState *seen = nullptr) {
  std::string out;
  for (const std::string &block : blocks) {
    std::vector<char> in(offset + block.size());
    std::copy(block.begin(), block.end(), in.begin() + std::ptrdiff_t(offset));
    const std::size_t held = std::min(state.held_crs, state.held_written_max);
    std::vector<char> room(2 * block.size() + held + kyv_lister::kLineEndSlack);
    const std::size_t n =
        version.convert(in.data() + offset, block.size(), room.data(), &state);
    EXPECT_LE(n, 2 * block.size() + held) << version.name;
    out.append(room.data(), n);
  }
  if (seen != nullptr) *seen = state;
  return out.append(std::min(state.held_crs, state.held_written_max), '\r');
}

constexpr LineEndState kNoLimit{0, SIZE_MAX, 0, false};

TEST(LineEnds, ConvertsCasesCheckedByHand) {
  const struct {
    const char *name;
    std::vector<std::string> blocks;
    std::size_t held_written_max;
    std::string expected;
  } cases[] = {
      {"LF alone", {"a\nb\n"}, SIZE_MAX, "a\r\nb\r\n"},
      {"CR LF kept", {"a\r\nb"}, SIZE_MAX, "a\r\nb"},
      {"CR CR LF", {"a\r\r\n"}, SIZE_MAX, "a\r\n"},
      {"a lone CR", {"a\rb\n"}, SIZE_MAX, "a\rb\r\n"},
      {"empty lines", {"\n\n\r\n"}, SIZE_MAX, "\r\n\r\n\r\n"},
      {"a CR ends a block, its line feed the next",
       {"a\r", "\nb"},
       SIZE_MAX,
       "a\r\nb"},
      {"a run of CRs over blocks ended by a line feed",
       {"a\r\r", "\r", "\r\nb"},
       SIZE_MAX,
       "a\r\nb"},
      {"a run of CRs over blocks ended by text",
       {"a\r\r", "\r", "x"},
       SIZE_MAX,
       "a\r\r\rx"},
      {"held CRs written up to the limit, the block's own all",
       {"a\r\r\r", "\r\rb"},
       2,
       "a\r\r\r\rb"},
      {"CRs held at the end", {"a\r\r"}, SIZE_MAX, "a\r\r"},
      {"NULs", {std::string("a\0\r\0b\r\0", 7)}, SIZE_MAX, "a\r\n\r\nb\r\n"},
  };
  for (const auto &c : cases) {
    for (const LineEndConverter &version : LineEndConverters()) {
      EXPECT_EQ(ConvertBlocks(version, c.blocks, 0,
                              {0, c.held_written_max, 0, false}),
                c.expected)
          << c.name << ", " << version.name;
    }
  }
}

// Texts for the vector steps: line ends of every kind at every offset of a
// step, runs of CRs, one-character lines, and pieces of generated logs with
// their line ends changed.
std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  uint32_t state = 11;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 16;
  };
  for (int i = 0; i < 400; ++i) {
    const std::size_t size = next() % 200;
    // Some texts mostly line ends, some mostly text.
    const std::string alphabet = i % 3 == 0   ? "a\r\n\n"
                                 : i % 3 == 1 ? "aaaaaaa\r\n\n"
                                              : std::string("aaaa\r\n\0", 7);
    const std::size_t letters = alphabet.size();
    std::string text;
    for (std::size_t j = 0; j < size; ++j) text += alphabet[next() % letters];
    texts.push_back(text);
  }
  std::string one_char;
  while (one_char.size() < 100) one_char += "x\n";
  texts.push_back(one_char);
  const std::string log =
      kyv_loggen::GenerateLog(kyv_loggen::LogKind::kRealistic, 4096, 3);
  std::string lf, mixed;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == '\r' && i + 1 < log.size() && log[i + 1] == '\n') {
      if (++state % 2 == 0) mixed += '\r';
      continue;
    }
    lf += log[i];
    mixed += log[i];
  }
  texts.insert(texts.end(), {log, lf, mixed});
  return texts;
}

TEST(LineEnds, EveryVersionConvertsAsThePlainRuleWhereverTheBlocksAreCut) {
  for (const std::string &text : Texts()) {
    const std::string expected = Converted(text);
    const bool long_text = text.size() > 1000;
    for (const LineEndConverter &version : LineEndConverters()) {
      // The whole text as one block, at each offset from an aligned start:
      // its NULs counted, and a change seen wherever a byte changed, and
      // not where none did (save for two CRs in a row).
      const bool unchanged = expected == text;
      const bool cr_pairs = text.find("\r\r") != std::string::npos;
      const auto nuls = std::size_t(std::count(text.begin(), text.end(), '\0'));
      for (std::size_t offset = 0; offset < 16; ++offset) {
        LineEndState seen;
        ASSERT_EQ(ConvertBlocks(version, {text}, offset, kNoLimit, &seen),
                  expected)
            << version.name << ", offset " << offset << ", text of "
            << text.size();
        ASSERT_EQ(seen.nuls, nuls)
            << version.name << ", text of " << text.size();
        if (!unchanged || !cr_pairs) {
          ASSERT_EQ(seen.changed, !unchanged)
              << version.name << ", text of " << text.size();
        }
      }
      // Cut in two at every byte (every few in the long texts), and into
      // blocks of each small size.
      for (std::size_t cut = 0; cut <= text.size(); cut += long_text ? 7 : 1) {
        ASSERT_EQ(
            ConvertBlocks(version, {text.substr(0, cut), text.substr(cut)},
                          cut % 16, kNoLimit),
            expected)
            << version.name << ", cut at " << cut << ", text of "
            << text.size();
      }
      for (std::size_t size = 1; size <= 40; size += long_text ? 13 : 1) {
        std::vector<std::string> blocks;
        for (std::size_t at = 0; at < text.size(); at += size) {
          blocks.push_back(text.substr(at, size));
        }
        ASSERT_EQ(ConvertBlocks(version, blocks, size % 16, kNoLimit), expected)
            << version.name << ", blocks of " << size << ", text of "
            << text.size();
      }
    }
  }
}

}  // namespace
