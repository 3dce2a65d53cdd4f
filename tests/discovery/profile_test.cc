// The profile stand-in's parser: reading one key as Windows users of INI
// files expect, and writing one key with every other byte kept.
#include "discovery/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "support/test_support.h"

namespace {

using kyv_test::ExactBytes;
using namespace std::string_literals;

// Each row below spells this section and key out in its text, since both are handed to the parser
// by the helpers rather than by the rows. A change here needs the same change in the tables.
constexpr char kSection[] = "PathNames";
constexpr char kKey[] = "LogFileName";
// Differs from every value written in the tables, so getting it back can only mean that the parser
// found no key. An empty result, by contrast, means the key was found with an empty value.
constexpr char kFallback[] = "fallback";

// Reads from a copy of exactly the text's size into a heap buffer of exactly capacity bytes, so
// that the address sanitizer sees an overrun on either side. The capacity must be at least 1: with
// 0 nothing is written, and strlen would then run over uninitialized memory.
std::string Read(const std::string &text, std::size_t capacity = 256) {
  ExactBytes bytes(text);
  std::unique_ptr<char[]> buffer(new char[capacity]);
  const std::size_t length =
      kyv::ReadProfileValue(bytes.get(), bytes.size(), kSection, kKey,
                            kFallback, buffer.get(), capacity);
  // The length returned is that of the text stored, not of the value in the file: "abcdef" read
  // with a capacity of 4 is stored as "abc" and must give 3.
  EXPECT_EQ(length, std::strlen(buffer.get()));
  return buffer.get();
}

// The sink for Write: context is the string that collects the output. It appends, so the writer
// may hand over the file in as many pieces as it likes, as long as they come in order.
bool AppendTo(void *context, const char *bytes, std::size_t size) {
  static_cast<std::string *>(context)->append(bytes, size);
  return true;
}

// The new file, or "(refused)".
std::string Write(const std::string &text, const char *value) {
  ExactBytes bytes(text);
  std::string out;
  const kyv::ByteSink sink = {AppendTo, &out};
  if (!kyv::WriteProfileValue(bytes.get(), bytes.size(), kSection, kKey, value,
                              sink)) {
    // Tells a refusal made up front from one made after part of the file had gone out. The tests
    // expect the first text, so even one byte written before refusing fails them.
    return out.empty() ? "(refused)" : "(refused after output)";
  }
  return out;
}

// The rows fall into two groups, parted by a blank line: those where the key is found, and those
// that must yield the fallback. A line that only resembles the wanted one, such as
// "LogFileNames=x" or a section line without its bracket, is passed over and does not end the
// search.
TEST(ReadProfileValue, FindsKeyOfSection) {
  // Far longer than the 256 bytes of the result buffer, and placed between the section line and
  // the key: the parser has to skip such a line whole and still find what follows.
  const std::string long_line(100000, 'z');
  const struct {
    const char *name;
    // A std::string, because some rows hold NUL bytes; their literals carry the s suffix, without
    // which the text would end at the first NUL.
    std::string text;
    const char *expected;
  } cases[] = {
      {"plain", "[PathNames]\r\nLogFileName=E:\\LOGS\\X.LOG\r\n",
       "E:\\LOGS\\X.LOG"},
      {"line feeds alone", "[PathNames]\nLogFileName=E:\\X\n", "E:\\X"},
      {"no final line end", "[PathNames]\r\nLogFileName=E:\\X", "E:\\X"},
      {"names in other case", "[PATHNAMES]\r\nlogfilename=E:\\X\r\n", "E:\\X"},
      {"blanks around key and value",
       "[PathNames]\r\n \tLogFileName \t= \t E:\\X Y \t\r\n", "E:\\X Y"},
      {"blanks inside the brackets", "[ PathNames ]\r\nLogFileName=E:\\X\r\n",
       "E:\\X"},
      {"text after the brackets", "[PathNames] ; note\r\nLogFileName=E:\\X\r\n",
       "E:\\X"},
      {"double quotes dropped", "[PathNames]\r\nLogFileName=\"E:\\X\"\r\n",
       "E:\\X"},
      {"single quotes dropped", "[PathNames]\r\nLogFileName='E:\\X'\r\n",
       "E:\\X"},
      {"quotes kept inside blanks",
       "[PathNames]\r\nLogFileName= \" E:\\X \" \r\n", " E:\\X "},
      {"unmatched quotes kept", "[PathNames]\r\nLogFileName=\"E:\\X'\r\n",
       "\"E:\\X'"},
      {"single quote kept", "[PathNames]\r\nLogFileName=\"\r\n", "\""},
      {"empty quotes", "[PathNames]\r\nLogFileName=\"\"\r\n", ""},
      {"empty value is no fallback", "[PathNames]\r\nLogFileName=\r\n", ""},
      {"equals sign in the value", "[PathNames]\r\nLogFileName=a=b\r\n", "a=b"},
      {"first key of the name",
       "[PathNames]\r\nLogFileName=1\r\nLogFileName=2\r\n", "1"},
      {"among other sections and comments",
       "; LogFileName=no\r\n[Modem]\r\nLogFileName=no\r\n\r\n[PathNames]\r\n"
       "; LogFileName=no\r\nInbound=D:\\IN\\\r\n\r\nLogFileName=yes\r\n"
       "[Last]\r\nLogFileName=no\r\n",
       "yes"},
      {"stray and long lines",
       "[PathNames]\r\njunk\r\n" + long_line +
           "\r\n[Broken\r\nLogFileName=x\r\n",
       "x"},
      {"byte-order mark", "\xEF\xBB\xBF[PathNames]\r\nLogFileName=x\r\n", "x"},
      {"NUL ends the value", "[PathNames]\r\nLogFileName=ab\0cd\r\n"s, "ab"},
      {"NUL on another line",
       "[PathNames]\r\nA=\0\r\n\0LogFileName=no\r\nLogFileName=x\r\n"s, "x"},
      {"characters from 128 up", "[PathNames]\r\nLogFileName=\xC4\xFF\r\n",
       "\xC4\xFF"},

      {"empty file", "", kFallback},
      {"no section", "LogFileName=x\r\n", kFallback},
      {"section missing", "[Other]\r\nLogFileName=x\r\n", kFallback},
      {"key missing", "[PathNames]\r\nOther=x\r\n", kFallback},
      {"key without equals sign", "[PathNames]\r\nLogFileName\r\n", kFallback},
      {"commented out", "[PathNames]\r\n ;LogFileName=x\r\n", kFallback},
      {"only the first section of the name",
       "[PathNames]\r\nA=1\r\n[PathNames]\r\nLogFileName=x\r\n", kFallback},
      {"section line not closed", "[Other]\r\n[PathNames\r\nLogFileName=x\r\n",
       kFallback},
      {"key name longer", "[PathNames]\r\nLogFileNames=x\r\n", kFallback},
      {"key name shorter", "[PathNames]\r\nLogFile=x\r\n", kFallback},
      {"section name longer", "[PathNames2]\r\nLogFileName=x\r\n", kFallback},
      {"text ends in the section line", "[PathNa", kFallback},
      {"only line ends", "\r\n\n\r\n", kFallback},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Read(c.text), c.expected) << c.name;
  }
}

TEST(ReadProfileValue, CutsToCapacity) {
  // The capacity includes the terminator. The value has six characters, so 7 is the smallest
  // capacity that holds it whole; 4 leaves room for three, and 1 for the terminator alone.
  const std::string text = "[PathNames]\r\nLogFileName=abcdef\r\n";
  EXPECT_EQ(Read(text, 1), "");
  EXPECT_EQ(Read(text, 4), "abc");
  EXPECT_EQ(Read(text, 7), "abcdef");
  EXPECT_EQ(Read("", 4), "fal");  // the fallback too

  // With a capacity of 0 there is no room even for the terminator, so nothing may be written. This
  // calls the parser directly because Read needs a terminated result.
  char untouched = 'x';
  ExactBytes bytes(text);
  EXPECT_EQ(kyv::ReadProfileValue(bytes.get(), bytes.size(), kSection, kKey,
                                  kFallback, &untouched, 0),
            0u);
  EXPECT_EQ(untouched, 'x');
}

// Rows compare the whole file. A missing key goes below the section's last key, or below the
// section line if it has none, so comments leading to the next section stay with that section.
// Added lines end as the file's first line does, or with "\r\n" if the file has no line end. A
// file without a final line end still has none afterwards.
TEST(WriteProfileValue, ChangesOnlyTheKeysLine) {
  const struct {
    const char *name;
    std::string before;
    std::string after;
  } cases[] = {
      {"new file", "", "[PathNames]\r\nLogFileName=V:\\X\r\n"},
      {"value replaced in place, blanks and line ends kept",
       "[PathNames]\nA = 1\n logfilename =  E:\\OLD  \nB=2\n",
       "[PathNames]\nA = 1\n logfilename =  V:\\X  \nB=2\n"},
      {"quoted value replaced", "[PathNames]\r\nLogFileName=\"E:\\OLD\"\r\n",
       "[PathNames]\r\nLogFileName=V:\\X\r\n"},
      {"empty value filled", "[PathNames]\r\nLogFileName=\r\n",
       "[PathNames]\r\nLogFileName=V:\\X\r\n"},
      {"key added after the section's last key",
       "; top\r\n[PathNames]\r\nA=1\r\n; about Other\r\n\r\n[Other]\r\nB=2\r\n",
       "; top\r\n[PathNames]\r\nA=1\r\nLogFileName=V:\\X\r\n; about Other\r\n"
       "\r\n[Other]\r\nB=2\r\n"},
      {"key added to an empty section", "[PathNames]\n\n[Other]\n",
       "[PathNames]\nLogFileName=V:\\X\n\n[Other]\n"},
      {"commented-out key left alone", "[PathNames]\n;LogFileName=E:\\OLD\n",
       "[PathNames]\nLogFileName=V:\\X\n;LogFileName=E:\\OLD\n"},
      {"section last, no final line end", "[PathNames]\r\nA=1",
       "[PathNames]\r\nA=1\r\nLogFileName=V:\\X"},
      {"section line last, no final line end", "[Other]\nB=2\n[PathNames]",
       "[Other]\nB=2\n[PathNames]\nLogFileName=V:\\X"},
      {"section added at the end", "[Other]\nB=2\n",
       "[Other]\nB=2\n[PathNames]\nLogFileName=V:\\X\n"},
      {"section added, no final line end", "[Other]\r\nB=2",
       "[Other]\r\nB=2\r\n[PathNames]\r\nLogFileName=V:\\X"},
      {"added lines end as the first line", "; x\r\n[Other]\nB=2\n",
       "; x\r\n[Other]\nB=2\n[PathNames]\r\nLogFileName=V:\\X\r\n"},
      {"first section of the name",
       "[PathNames]\nA=1\n[PathNames]\nLogFileName=E:\\OLD\n",
       "[PathNames]\nA=1\nLogFileName=V:\\X\n[PathNames]\nLogFileName=E:"
       "\\OLD\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[PathNames]\r\n",
       "\xEF\xBB\xBF[PathNames]\r\nLogFileName=V:\\X\r\n"},
      {"only a byte-order mark", "\xEF\xBB\xBF",
       "\xEF\xBB\xBF[PathNames]\r\nLogFileName=V:\\X\r\n"},
      {"NUL bytes kept", "[Other]\nA=\0z\n"s,
       "[Other]\nA=\0z\n[PathNames]\nLogFileName=V:\\X\n"s},
      {"NUL after the old value kept", "[PathNames]\nLogFileName=E:\0z\n"s,
       "[PathNames]\nLogFileName=V:\\X\0z\n"s},
  };
  for (const auto &c : cases) {
    const std::string after = Write(c.before, "V:\\X");
    EXPECT_EQ(after, c.after) << c.name;
    // Reading back shows that writer and reader agree on which line counts. With two sections of
    // the same name the reader looks only in the first, so a value written to the second would be
    // lost to it.
    EXPECT_EQ(Read(after), "V:\\X") << c.name << ": not read back";
  }
}

// A line break in the value would end the key's line and turn the rest into lines of their own,
// here a new section. Either character alone is enough for a refusal.
TEST(WriteProfileValue, RefusesLineBreaksAndStopsAtTheSink) {
  EXPECT_EQ(Write("[PathNames]\r\n", "V:\\X\r\n[Evil]"), "(refused)");
  EXPECT_EQ(Write("[PathNames]\r\n", "V:\\X\n"), "(refused)");
  EXPECT_EQ(Write("[PathNames]\r\n", "V:\\X\r"), "(refused)");

  // Section and value are both in order here, so the false expected below can come only from the
  // sink, whose failure the writer has to pass on.
  ExactBytes bytes("[PathNames]\r\nA=1\r\n[Other]\r\n");
  const kyv::ByteSink refusing = {
      [](void *, const char *, std::size_t) { return false; }, nullptr};
  EXPECT_FALSE(kyv::WriteProfileValue(bytes.get(), bytes.size(), kSection, kKey,
                                      "V:\\X", refusing));
}

}  // namespace
