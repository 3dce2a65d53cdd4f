#include "logreading/log_line.h"

#include <cstring>

namespace kyv {
namespace {

// The white space of the C locale; characters from 128 up never are.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

}  // namespace

bool StartsWith(const char *p, const char *prefix) {
  while (*prefix != '\0') {
    if (*p != *prefix) return false;  // also stops at the text's terminator
    ++p;
    ++prefix;
  }
  return true;
}

int32_t ReadNumber(const char *p) {
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  uint32_t value = 0;  // unsigned, so that overflow wraps as it should
  for (; IsDigit(*p); ++p) value = value * 10u + uint32_t(*p - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

const char *FindLineEnd(const char *p) {
  const char *lf = std::strchr(p, '\n');
  return lf != nullptr ? lf : p + std::strlen(p);
}

int32_t TestLogBlock(const char *text) {
  const char *line = text;
  while (*line != '\0') {
    const char *next = FindLineEnd(line);
    if (*next == '\n') ++next;
    // Only a line ended by a line feed and followed by more text counts.
    if (*next != '\0' && IsLineStamp(line)) return 1;
    line = next;
  }
  return 0;
}

}  // namespace kyv
