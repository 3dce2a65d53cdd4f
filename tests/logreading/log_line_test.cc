// The line layout and the small text tests.
#include "logreading/log_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support/test_support.h"

namespace {

using kyv_test::ExactText;

// Checks the stamp, prefix, number and block judgements on short texts, each copied into an
// ExactText buffer of the text's exact size. The tables pair a text with its expected answer, and
// EXPECT lets the remaining rows run after a mismatch, with the row's name or text in the message.
// The random check uses ASSERT instead and ends at its first mismatch. The block test goes through
// the loaded plugin, while the others call the kyv functions directly.
struct TextCase {
  const char *name;
  std::string text;
  bool expected;
};

TEST(IsLineStamp, JudgesOnlyTheFixedColumns) {
  const TextCase cases[] = {
      {"plain", "14.03 10:15:02 Dial", true},
      {"exactly 15 characters", "14.03 10:15:02 ", true},
      {"only columns 0 2 5 8 11 14 judged", "1x.yz ab:cd:ef ", true},
      {"line feed inside the stamp unnoticed", "1\n.03 10:15:02 ", true},
      {"letter in column 0", "A2.04 12:00:00 ", false},
      {"ends at column 14", "14.03 10:15:02", false},
      {"ends early", "14.0", false},
      {"empty", "", false},
      {"no dot", "14-03 10:15:02 ", false},
      {"no blank at 5", "14.03_10:15:02 ", false},
      {"no colon at 8", "14.03 10-15:02 ", false},
      {"no colon at 11", "14.03 10:15-02 ", false},
      {"no blank at 14", "14.03 10:15:02x", false},
  };
  for (const auto &c : cases) {
    ExactText text(c.text);
    EXPECT_EQ(kyv::IsLineStamp(text.get()), c.expected) << c.name;
  }
}

// A text that ends inside the prefix does not match: "CONNECT" agrees with "CONNECT " for seven
// characters, then its terminator meets the blank. An empty prefix matches even the empty text.
TEST(StartsWith, MatchesWholePrefixWithinText) {
  const struct {
    const char *text;
    const char *prefix;
    bool expected;
  } cases[] = {
      {"CONNECT 300", "CONNECT ", true},
      {"CONNEC", "CONNECT ", false},
      {"CONNECT", "CONNECT ", false},
      {"connect 300", "CONNECT ", false},
      {"", "", true},
      {"anything", "", true},
      {"", "x", false},
  };
  for (const auto &c : cases) {
    ExactText text(c.text);
    EXPECT_EQ(kyv::StartsWith(text.get(), c.prefix), c.expected)
        << '"' << c.text << "\" with \"" << c.prefix << '"';
  }
}

// Overflow has a fixed result here, the value modulo 2^32 read as signed: 4294967301 is 2^32 + 5
// and gives 5, while 2147483648 gives INT32_MIN. The literal after \xA0 is split because the hex
// escape would otherwise take the 5 as a further digit.
TEST(ReadNumber, BehavesAsAtoiWithWrapping) {
  const struct {
    const char *text;
    int32_t expected;
  } cases[] = {
      {" \r\n12.05", 12},
      {"-7x", -7},
      {"x1", 0},
      {"", 0},
      {"+42", 42},
      {"-", 0},
      {"08", 8},
      {"\t\v\f 9", 9},
      {"\xA0"
       "5",
       0},  // characters from 128 up are not white space
      {"- 5", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MIN},
      {"-2147483648", INT32_MIN},
      {"4294967296", 0},
      {"4294967301", 5},
      {"99999999999999999999", 1661992959},
  };
  for (const auto &c : cases) {
    ExactText text(c.text);
    EXPECT_EQ(kyv::ReadNumber(text.get()), c.expected) << '"' << c.text << '"';
  }
}

// The word-at-a-time reading of one to seven digits agrees with ReadNumber,
// and leaves every other beginning to it.
TEST(ReadShortNumber, ReadsOneToSevenDigitsAsReadNumberDoes) {
  // Sixteen of the 22 characters are digits, so about 8 words in 100 are digits throughout and
  // must be refused. In ASCII "/" stands just below "0", and \xB0 is "0" with the high bit set.
  static const char kAlphabet[] = "0123456789012345/ -x\xB0\x7F";
  uint32_t state = 12345;
  for (int round = 0; round < 200000; ++round) {
    std::string word;
    for (int i = 0; i < 8; ++i) {
      state = state * 1103515245u + 12345u;
      // The low bits of this generator repeat with short periods, so the index is taken from the
      // upper half.
      word += kAlphabet[(state >> 16) % (sizeof kAlphabet - 1)];
    }
    const ExactText text(word);
    std::size_t digits = 0;
    while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') {
      ++digits;
    }
    uint32_t value = 0;
    int count = 0;
    const bool read = kyv::ReadShortNumber(text.get(), &value, &count);
    // "1234567x" must be read with a count of 7; "12345678" and "x1234567" must be refused, and
    // value and count are then not looked at.
    ASSERT_EQ(read, digits >= 1 && digits <= 7) << word;
    if (read) {
      ASSERT_EQ(static_cast<int32_t>(value), kyv::ReadNumber(text.get()))
          << word;
      ASSERT_EQ(std::size_t(count), digits) << word;
    }
  }
}

// TestBlock is judged through the loaded library, as a host calls it.
TEST(TestBlock, JudgesOnlyCompleteLinesFollowedByText) {
  // A stamp ending at the line feed fails because column 14 then holds the line feed instead of
  // the blank.
  const TextCase cases[] = {
      {"empty", "", false},
      {"stamped line without line feed", "14.03 10:15:02 x", false},
      {"stamped line, line feed last", "14.03 10:15:02 x\n", false},
      {"stamped line and one more character", "14.03 10:15:02 x\ny", true},
      {"stamped second line", "garbage\n14.03 10:15:02 x\nmore", true},
      {"stamped last line without line feed", "garbage\n14.03 10:15:02 x",
       false},
      {"only line feeds", "\n\n\n\n", false},
      {"column 0 not a digit", "A2.04 12:00:00 x\nmore", false},
      {"loose stamp", "1x.yz ab:cd:ef \nmore", true},
      {"stamp ending at the line feed", "14.03 10:15:02\nmore", false},
      {"CR LF lines", "14.03 10:15:02 x\r\nmore", true},
  };
  const auto &plugin = kyv_test::Plugin();
  for (const auto &c : cases) {
    ExactText text(c.text);
    // The result is compared as a number, so a nonzero value other than 1 fails too.
    EXPECT_EQ(plugin.TestBlock(text.get()), c.expected ? 1 : 0) << c.name;
  }
}

}  // namespace
