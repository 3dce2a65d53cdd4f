#include "logreading/logtext.h"

#include <cstring>

namespace kyv {
bool StartsWith(const char *p, const char *prefix) {
  while (*prefix != '\0') {
    if (*p != *prefix) return false;  // also stops at the text's terminator
    ++p;
    ++prefix;
  }
  return true;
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
