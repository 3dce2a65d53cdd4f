/*
 * Splits a text in memory into lines and narrows them to their parts by moving pointers, so
 * nothing is copied or changed. CutLine's next is where the following call starts, as long as it
 * is below end; the other helpers trim, search or compare the ranges.
 */
#include "discovery/lines.h"

#include <cstddef>
#include <cstring>

namespace kyv {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkLength = sizeof kByteOrderMark - 1;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

char FoldCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

TextLine CutLine(const char *p, const char *end) {
  const std::size_t size = static_cast<std::size_t>(end - p);
  const char *feed = static_cast<const char *>(std::memchr(p, '\n', size));
  TextLine line;
  line.begin = p;
  line.ended = feed != nullptr;
  line.next = line.ended ? feed + 1 : end;
  line.end = line.ended ? feed : end;
  // Searched only up to the line feed, so a NUL in a later line cannot cut this one.
  const char *nul = static_cast<const char *>(
      std::memchr(p, '\0', static_cast<std::size_t>(line.end - p)));
  if (nul != nullptr) {
    line.end = nul;
  } else if (line.end > p && line.end[-1] == '\r') {
    --line.end;
  }
  return line;
}

const char *SkipBlanks(const char *p, const char *end) {
  while (p < end && IsBlank(*p)) ++p;
  return p;
}

const char *TrimTrailingBlanks(const char *begin, const char *end) {
  while (end > begin && IsBlank(end[-1])) --end;
  return end;
}

bool EqualsIgnoringCase(const char *begin, const char *end, const char *text) {
  for (; begin < end; ++begin, ++text) {
    // Stops at text's terminator, so a longer range never reads past it.
    if (*text == '\0' || FoldCase(*begin) != FoldCase(*text)) return false;
  }
  return *text == '\0';
}

bool FindBracketed(const TextLine &line, const char **begin, const char **end) {
  const char *open = SkipBlanks(line.begin, line.end);
  if (open == line.end || *open != '[') return false;
  // Scans back to the last "]": "[a]b] x" gives "a]b". "[]" gives an empty name, while "[" alone
  // fails.
  const char *close = line.end;
  while (close > open + 1 && close[-1] != ']') --close;
  if (close == open + 1) return false;
  *begin = open + 1;
  *end = close - 1;
  return true;
}

const char *SkipByteOrderMark(const char *begin, const char *end) {
  const bool has_mark =
      static_cast<std::size_t>(end - begin) >= kByteOrderMarkLength &&
      std::memcmp(begin, kByteOrderMark, kByteOrderMarkLength) == 0;
  return has_mark ? begin + kByteOrderMarkLength : begin;
}

}  // namespace kyv
