// The registry stand-in's parser, and the terminating of values as the
// registry hands them back.
#include "discovery/regfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "discovery/registry_value.h"
#include "support/test_support.h"

namespace {

using kyv::RegistryRead;
using kyv_test::ExactBytes;
using namespace std::string_literals;

// Lets the tests compare results as words, so that a failure prints "no key" rather than a bare
// number. The switch has no default, which allows a compiler to warn when an enumerator is added
// without its name; the final return serves values outside the enumeration.
const char *NameOf(RegistryRead read) {
  switch (read) {
    case RegistryRead::kNoKey:
      return "no key";
    case RegistryRead::kNoValue:
      return "no value";
    case RegistryRead::kTooLong:
      return "too long";
    case RegistryRead::kRead:
      return "read";
  }
  return "?";
}

// The terminator has to lie within the capacity. Seven bytes in a buffer of 8 leave room to add
// one; eight bytes fit only if the last of them is already the terminator, and are too long
// otherwise.
TEST(TerminateStoredString, TerminatesWithinTheBuffer) {
  const struct {
    const char *name;
    // The bytes as stored, with a terminator only where the row writes one out: size() does not
    // count the NUL that std::string keeps for itself.
    std::string stored;
    std::size_t capacity;
    RegistryRead expected;
    const char *text;
  } cases[] = {
      {"stored with terminator", "D:\\\0"s, 8, RegistryRead::kRead, "D:\\"},
      {"without terminator, room left", "D:\\", 8, RegistryRead::kRead, "D:\\"},
      {"without terminator, one byte left", "1234567", 8, RegistryRead::kRead,
       "1234567"},
      {"without terminator, buffer full", "12345678", 8, RegistryRead::kTooLong,
       ""},
      {"with terminator, buffer full", "1234567\0"s, 8, RegistryRead::kRead,
       "1234567"},
      {"NUL inside", "ab\0cd"s, 8, RegistryRead::kRead, "ab"},
      {"nothing stored", "", 8, RegistryRead::kRead, ""},
  };
  for (const auto &c : cases) {
    // Exactly the capacity, so a terminator written beyond it is caught.
    std::unique_ptr<char[]> buffer(new char[c.capacity]);
    // Filling with a character other than NUL keeps a forgotten terminator from going unnoticed.
    // In the row with nothing stored, the empty text can come only from a terminator written at
    // the first byte.
    std::memset(buffer.get(), 'x', c.capacity);
    // No row may store more than its capacity, or this copy itself would overrun the buffer; the
    // fullest rows store 8 bytes in 8.
    std::memcpy(buffer.get(), c.stored.data(), c.stored.size());
    EXPECT_EQ(
        kyv::TerminateStoredString(buffer.get(), c.stored.size(), c.capacity),
        c.expected)
        << c.name;
    // Checked for the result "too long" as well: the buffer must then hold an empty string, not
    // the unterminated bytes.
    EXPECT_STREQ(buffer.get(), c.text) << c.name;
  }
}

// The header must match in case and start the text, with at most a UTF-8 byte-order mark before
// it. Blanks may follow it on its line, but no other text.
TEST(HasRegistryHeader, AcceptsTheTwoExportHeadersOnTheFirstLine) {
  const char *accepted[] = {
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE]\r\n",
      "Windows Registry Editor Version 5.00",
      "REGEDIT4\n",
      "REGEDIT4  \r\n",
      "\xEF\xBB\xBFREGEDIT4\r\n",
  };
  for (const char *text : accepted) {
    ExactBytes bytes(text);
    EXPECT_TRUE(kyv::HasRegistryHeader(bytes.get(), bytes.size())) << text;
  }
  // Strings rather than pointers, since some rows contain NUL bytes. "REGEDIT\0" and "4" are
  // separate literals because "\04" in one literal would be read as a single octal escape.
  const std::string rejected[] = {
      "",
      "REGEDIT",
      "REGEDIT5\r\n",
      "regedit4\r\n",
      " REGEDIT4\r\n",
      "REGEDIT4 and more\r\n",
      "\r\nREGEDIT4\r\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\nREGEDIT4\r\n",
      "REGEDIT\0"
      "4\r\n"s,
      "\0REGEDIT4"s,
      "\xEF\xBB\xBF",
      "\xFF\xFER\0E\0G\0"s,  // UTF-16 is not read
  };
  for (const auto &text : rejected) {
    ExactBytes bytes(text);
    EXPECT_FALSE(kyv::HasRegistryHeader(bytes.get(), bytes.size())) << text;
  }
}

// Goes before the key line in nearly every text below, because without a header the parser reports
// no key even when key and value are both there.
constexpr char kHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";
// A complete line of the file, brackets and line end included, so that values can be appended to
// it directly. The parser is given the same key differently: the root and the path below it as two
// arguments, without brackets.
constexpr char kKey[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Quenrix]\r\n";

// One text and what reading HomeDir from it must give. The value is the buffer's content
// afterwards, which is empty for every result other than kRead. It is a named type so that two
// tests can pass their tables to ExpectValues.
struct ValueCase {
  const char *name;
  std::string text;
  RegistryRead expected;
  const char *value;
};

// Reads HomeDir from each case's text, held in a buffer of its size.
template <std::size_t N>
void ExpectValues(const ValueCase (&cases)[N]) {
  for (const auto &c : cases) {
    ExactBytes bytes(c.text);
    // Large enough for every value in the tables, so "too long" does not arise here; that limit
    // has a test of its own.
    char buffer[64];
    // No terminator is in the buffer beforehand, so the rows that expect an empty string pass only
    // if the parser wrote one, on failure too.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_STREQ(
        NameOf(kyv::ReadRegistryString(
            bytes.get(), bytes.size(), "HKEY_LOCAL_MACHINE",
            "SOFTWARE\\Ostrevel\\Quenrix", "HomeDir", buffer, sizeof buffer)),
        NameOf(c.expected))
        << c.name;
    EXPECT_STREQ(buffer, c.value) << c.name;
  }
}

// The rows are grouped by result: read, no key, no value. The last two differ in whether the key's
// line occurs anywhere in the file, so a HomeDir standing before that line still gives "no value".
// Unlike a profile section, a key may appear twice, and its later part is searched as well.
TEST(ReadRegistryString, FindsStringValueOfTheKey) {
  const std::string key = std::string(kHeader) + kKey;
  // Longer than any buffer in use, to show that a line's length does not matter when it is merely
  // skipped. In its row, a HomeDir without a value and one without quotes follow, and the search
  // must go on past both.
  const std::string long_line(100000, 'z');
  // A backslash escapes only a quote or another backslash. In "D:\MAIL" it precedes an M and is
  // kept, but in "D:\MAIL\" the last one takes the closing quote with it, so the string never ends
  // and counts as no value.
  const ValueCase cases[] = {
      {"plain", key + "\"HomeDir\"=\"D:\\\\MAIL\\\\\"\r\n", RegistryRead::kRead,
       "D:\\MAIL\\"},
      {"REGEDIT4 and line feeds",
       "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Quenrix]\n"
       "\"HomeDir\"=\"/srv/mail/\"\n",
       RegistryRead::kRead, "/srv/mail/"},
      {"key path in other case",
       std::string(kHeader) +
           "[hkey_local_machine\\software\\OSTREVEL\\quenrix]\r\n"
           "\"HomeDir\"=\"x\"\r\n",
       RegistryRead::kRead, "x"},
      {"value name in other case", key + "\"homedir\"=\"x\"\r\n",
       RegistryRead::kRead, "x"},
      {"escaped quote", key + "\"HomeDir\"=\"a\\\"b\"\r\n", RegistryRead::kRead,
       "a\"b"},
      {"lone backslash kept", key + "\"HomeDir\"=\"D:\\MAIL\"\r\n",
       RegistryRead::kRead, "D:\\MAIL"},
      {"blanks around the equals sign", key + "  \"HomeDir\" = \"x\"  \r\n",
       RegistryRead::kRead, "x"},
      {"empty value", key + "\"HomeDir\"=\"\"\r\n", RegistryRead::kRead, ""},
      {"no final line end", key + "\"HomeDir\"=\"x\"", RegistryRead::kRead,
       "x"},
      {"first of two", key + "\"HomeDir\"=\"one\"\r\n\"HomeDir\"=\"two\"\r\n",
       RegistryRead::kRead, "one"},
      {"key in two sections",
       key + "\"Other\"=\"1\"\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n" + kKey +
           "\"HomeDir\"=\"x\"\r\n",
       RegistryRead::kRead, "x"},
      {"stray and long lines",
       key + "junk\r\n" + long_line + "\r\n\"HomeDir\"\r\n\"HomeDir\"=x\r\n" +
           "\"HomeDir\"=\"x\"\r\n",
       RegistryRead::kRead, "x"},
      {"NUL on another line",
       key + "\"Other\"=\"a\0b\"\r\n"s + "\"HomeDir\"=\"x\"\r\n",
       RegistryRead::kRead, "x"},
      {"other values around",
       key + "\"Version\"=dword:00000002\r\n\"HomeDir\"=\"x\"\r\n@=\"d\"\r\n",
       RegistryRead::kRead, "x"},

      {"no header", std::string(kKey) + "\"HomeDir\"=\"x\"\r\n",
       RegistryRead::kNoKey, ""},
      {"empty file", "", RegistryRead::kNoKey, ""},
      {"another key",
       std::string(kHeader) +
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Other]\r\n"
           "\"HomeDir\"=\"x\"\r\n",
       RegistryRead::kNoKey, ""},
      {"subkey only",
       std::string(kHeader) +
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Quenrix\\Sub]\r\n"
           "\"HomeDir\"=\"x\"\r\n",
       RegistryRead::kNoKey, ""},
      {"parent only",
       std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel]\r\n",
       RegistryRead::kNoKey, ""},
      {"other root",
       std::string(kHeader) +
           "[HKEY_CURRENT_USER\\SOFTWARE\\Ostrevel\\Quenrix]\r\n"
           "\"HomeDir\"=\"x\"\r\n",
       RegistryRead::kNoKey, ""},
      {"key deleted",
       std::string(kHeader) +
           "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Quenrix]\r\n",
       RegistryRead::kNoKey, ""},
      {"unterminated key line",
       std::string(kHeader) +
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Quenrix\r\n"
           "\"HomeDir\"=\"x\"\r\n",
       RegistryRead::kNoKey, ""},
      {"value before the key",
       std::string(kHeader) + "\"HomeDir\"=\"x\"\r\n" + kKey,
       RegistryRead::kNoValue, ""},

      {"value missing", key + "\"Other\"=\"x\"\r\n", RegistryRead::kNoValue,
       ""},
      {"value of another key",
       key + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n" + "\"HomeDir\"=\"x\"\r\n",
       RegistryRead::kNoValue, ""},
      {"not a string", key + "\"HomeDir\"=dword:00000001\r\n",
       RegistryRead::kNoValue, ""},
      {"closing quote escaped", key + "\"HomeDir\"=\"D:\\MAIL\\\"\r\n",
       RegistryRead::kNoValue, ""},
      {"text after the value", key + "\"HomeDir\"=\"x\" y\r\n",
       RegistryRead::kNoValue, ""},
      {"name not closed", key + "\"HomeDir=\"x\"\r\n", RegistryRead::kNoValue,
       ""},
      {"NUL inside the value", key + "\"HomeDir\"=\"a\0b\"\r\n"s,
       RegistryRead::kNoValue, ""},
      {"text ends inside the value",
       key + "\"HomeDir\"=\"D:", RegistryRead::kNoValue, ""},
      {"text ends after a backslash", key + "\"HomeDir\"=\"D:\\",
       RegistryRead::kNoValue, ""},
      {"text ends inside the name", key + "\"Home", RegistryRead::kNoValue, ""},
  };
  ExpectValues(cases);
}

// The export wraps long hex data onto indented lines after a trailing
// "\"; whatever those lines hold belongs to that value.
TEST(ReadRegistryString, ContinuationLinesBelongToTheirHexValue) {
  const std::string key = std::string(kHeader) + kKey;
  const ValueCase cases[] = {
      {"value inside hex data",
       key + "\"Bin\"=hex:01,02,\\\r\n  \"HomeDir\"=\"/evil/\"\r\n"
             "\"HomeDir\"=\"/real/\"\r\n",
       RegistryRead::kRead, "/real/"},
      {"several continuation lines, blanks after the backslash",
       key + "\"Bin\"=hex:01,\\  \r\n  02,\\\r\n  \"HomeDir\"=\"/evil/\",\\\r\n"
             "  03\r\n\"HomeDir\"=\"/real/\"\r\n",
       RegistryRead::kRead, "/real/"},
      {"key line inside hex data",
       key + "\"Bin\"=hex:01,\\\r\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Other]\r\n"
             "\"HomeDir\"=\"/real/\"\r\n",
       RegistryRead::kRead, "/real/"},
      {"the key inside another key's hex data",
       std::string(kHeader) +
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Other]\r\n"
           "\"Bin\"=hex(7):41,00,\\\r\n" +
           kKey + "\"HomeDir\"=\"/evil/\"\r\n",
       RegistryRead::kNoKey, ""},
      {"default value's hex data",
       key + "@=hex:00,\\\n\"HomeDir\"=\"/evil/\"\n\"HomeDir\"=\"/real/\"\n",
       RegistryRead::kRead, "/real/"},
      {"expandable string in hex is no string",
       key + "\"HomeDir\"=hex(2):2f,00,\\\r\n  \"HomeDir\"=\"/evil/\"\r\n",
       RegistryRead::kNoValue, ""},
      {"text ends in hex data", key + "\"Bin\"=hex:01,\\\r\n  \"HomeDir\"=\\",
       RegistryRead::kNoValue, ""},
      {"hex data ended by its last line",
       key + "\"Bin\"=hex:01,\\\r\n  02\r\n\"HomeDir\"=\"/real/\"\r\n",
       RegistryRead::kRead, "/real/"},
      {"a string never continues",
       key + "\"Other\"=\"a\\\r\n\"HomeDir\"=\"/real/\"\r\n",
       RegistryRead::kRead, "/real/"},
      {"dword never continues",
       key + "\"Other\"=dword:1\\\r\n\"HomeDir\"=\"/real/\"\r\n",
       RegistryRead::kRead, "/real/"},
  };
  ExpectValues(cases);
}

TEST(ReadRegistryString, ValueMustFitWithItsTerminator) {
  // Room for 15 characters and the terminator, the lengths on both sides of which the rows try.
  const std::size_t kCapacity = 16;
  const struct {
    const char *name;
    // Length is counted after unescaping. Fourteen letters and an escaped backslash take 16
    // characters in the file but make 15 and fit; fifteen letters and the same escape make 16 and
    // do not.
    std::string value;  // written with its escapes
    RegistryRead expected;
    std::string text;
  } cases[] = {
      {"fits", std::string(15, 'a'), RegistryRead::kRead, std::string(15, 'a')},
      {"one too long once unescaped", std::string(15, 'a') + "\\\\",
       RegistryRead::kTooLong, ""},
      {"escapes count once", std::string(14, 'a') + "\\\\", RegistryRead::kRead,
       std::string(14, 'a') + "\\"},
      {"one too long", std::string(16, 'a'), RegistryRead::kTooLong, ""},
      {"far too long", std::string(5000, 'a'), RegistryRead::kTooLong, ""},
  };
  for (const auto &c : cases) {
    ExactBytes bytes(std::string(kHeader) + kKey + "\"HomeDir\"=\"" + c.value +
                     "\"\r\n");
    // On the heap and of exactly the capacity, so that a terminator written one past the end is
    // caught.
    std::unique_ptr<char[]> buffer(new char[kCapacity]);
    EXPECT_STREQ(
        NameOf(kyv::ReadRegistryString(
            bytes.get(), bytes.size(), "HKEY_LOCAL_MACHINE",
            "SOFTWARE\\Ostrevel\\Quenrix", "HomeDir", buffer.get(), kCapacity)),
        NameOf(c.expected))
        << c.name;
    // A value that does not fit leaves an empty string, not its first 15 characters: a shortened
    // path would name another folder. ReadProfileValue, in contrast, cuts its value to the
    // capacity.
    EXPECT_EQ(std::string(buffer.get()), c.text) << c.name;
  }
}

TEST(ReadRegistryString, EveryPrefixOfAFileIsReadSafely) {
  // Each cut of the file ends early somewhere: in the header, in the key
  // line, in the name, in the value, in an escape.
  const std::string text =
      std::string(kHeader) + kKey + "\"HomeDir\"=\"D:\\\\MA\\\"IL\\\\\"\r\n";
  // Runs from the empty text up to and including the whole file, so the last rounds also show that
  // the uncut text is read properly.
  for (std::size_t size = 0; size <= text.size(); ++size) {
    // Each prefix gets a buffer of its own size. Passing a smaller size with the full text would
    // hide a read past the cut, because the bytes there would still be valid memory.
    ExactBytes bytes(text.substr(0, size));
    char buffer[32];
    const RegistryRead read = kyv::ReadRegistryString(
        bytes.get(), bytes.size(), "HKEY_LOCAL_MACHINE",
        "SOFTWARE\\Ostrevel\\Quenrix", "HomeDir", buffer, sizeof buffer);
    // The value is complete once its closing quote is in, and only "\r\n" follows that quote. The
    // three longest prefixes are therefore read: without the line end, with "\r" alone, and whole.
    // One byte less loses the quote.
    const bool whole_value = size >= text.size() - 2;  // "\r\n" may go
    // Only read or not read is compared, since which of the other results a shorter prefix gives
    // depends on where the cut falls.
    EXPECT_EQ(read == RegistryRead::kRead, whole_value) << size;
    // A value cut in the middle must leave nothing behind: after "D:\\MA the buffer has to be
    // empty, not hold the part already unescaped.
    EXPECT_STREQ(buffer, whole_value ? "D:\\MA\"IL\\" : "") << size;
  }
}

}  // namespace
