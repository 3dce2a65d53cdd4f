/*
 * Turns durations, directions and log text into strings for plain text, CSV and JSON, each format
 * with its own escaping.
 */
#include "lister/formatting.h"

#include <cinttypes>
#include <cstdio>

namespace kyv_lister {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

std::string FormatDuration(int64_t seconds) {
  const bool negative = seconds < 0;
  // The sign is taken off first, as / and % would carry it into every part. For 3725: 3725 / 3600
  // = 1, 62 % 60 = 2 and 3725 % 60 = 5, giving "1:02:05".
  const int64_t s = negative ? -seconds : seconds;
  char text[40];
  std::snprintf(text, sizeof text, "%s%" PRId64 ":%02u:%02u",
                negative ? "-" : "", s / 3600, unsigned(s / 60 % 60),
                unsigned(s % 60));
  return text;
}

const char *DirectionName(char direction) {
  switch (direction) {
    case 'I':
      return "in";
    case 'O':
      return "out";
    default:
      return "?";
  }
}

std::string EscapeForText(std::string_view s) {
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (!IsControl(c)) {
      out += ch;
      continue;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", c);
    out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\t' ? "\\t" : escape;
  }
  return out;
}

std::string QuoteForCsv(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) {
    return std::string(s);
  }
  std::string out = "\"";
  for (const char ch : s) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

std::string QuoteForJson(std::string_view s) {
  std::string out = "\"";
  for (const char ch : s) {
    // Where char is signed, bytes from 128 up are negative and would fail the c >= 0x80 test
    // below.
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (IsControl(c) || c >= 0x80) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

}  // namespace kyv_lister
