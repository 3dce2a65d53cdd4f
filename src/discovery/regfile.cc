#include "discovery/regfile.h"

#include <cstring>

#include "discovery/lines.h"

namespace kyv {
namespace {

constexpr const char *kHeaders[] = {"Windows Registry Editor Version 5.00",
                                    "REGEDIT4"};

// One character of a quoted text at p, where \\ and \" stand for one
// character. Returns the position after it and stores the character in *c;
// returns p itself at the closing quote, and null when the line ends before
// the text is closed.
const char *NextQuotedChar(const char *p, const char *end, char *c) {
  if (p == end) return nullptr;
  if (*p == '"') return p;
  if (*p == '\\' && end - p >= 2 && (p[1] == '\\' || p[1] == '"')) {
    *c = p[1];
    return p + 2;
  }
  *c = *p;
  return p + 1;
}

// True when the line is the bracketed line of root\path.
bool IsKeyLine(const TextLine &line, const char *root, const char *path) {
  const char *begin;
  const char *end;
  if (!FindBracketed(line, &begin, &end)) return false;
  const std::size_t root_length = std::strlen(root);
  if (static_cast<std::size_t>(end - begin) <= root_length ||
      !EqualsIgnoringCase(begin, begin + root_length, root) ||
      begin[root_length] != '\\') {
    return false;
  }
  return EqualsIgnoringCase(begin + root_length + 1, end, path);
}

bool IsAnyKeyLine(const TextLine &line) {
  const char *p = SkipBlanks(line.begin, line.end);
  return p < line.end && *p == '[';
}

// At p, a quoted value name: true when it equals name without regard to
// case. *after is set past the closing quote; null when the name is not
// closed on this line.
bool ReadValueName(const char *p, const char *end, const char *name,
                   const char **after) {
  bool equal = true;
  char c = '\0';
  const char *q;
  while ((q = NextQuotedChar(p, end, &c)) != p) {
    if (q == nullptr) {
      *after = nullptr;
      return false;
    }
    if (equal && (*name == '\0' || FoldCase(c) != FoldCase(*name))) {
      equal = false;
    }
    if (*name != '\0') ++name;
    p = q;
  }
  *after = p + 1;
  return equal && *name == '\0';
}

bool EndsWithBackslash(const TextLine &line) {
  const char *end = TrimTrailingBlanks(line.begin, line.end);
  return end > line.begin && end[-1] == '\\';
}

// True for a value line "name"=hex:... or "name"=hex(n):... (or @=...)
// that ends with "\": the export wraps long binary data so, and the lines
// after it, up to one that does not end with "\", belong to that value.
bool OpensHexContinuation(const TextLine &line) {
  const char *p = SkipBlanks(line.begin, line.end);
  if (p == line.end) return false;
  const char *after = nullptr;
  if (*p == '@') {
    after = p + 1;
  } else if (*p == '"') {
    ReadValueName(p + 1, line.end, "", &after);
  }
  if (after == nullptr) return false;
  p = SkipBlanks(after, line.end);
  if (p == line.end || *p != '=') return false;
  p = SkipBlanks(p + 1, line.end);
  if (line.end - p < 4 || !EqualsIgnoringCase(p, p + 3, "hex") ||
      (p[3] != ':' && p[3] != '(')) {
    return false;
  }
  return EndsWithBackslash(line);
}

// Where the text goes on after the continuation lines at p.
const char *SkipContinuation(const char *p, const char *end) {
  while (p < end) {
    const TextLine line = CutLine(p, end);
    p = line.next;
    if (!EndsWithBackslash(line)) break;
  }
  return p;
}

// Outcome of one value line for the name asked for.
enum class LineValue { kOther, kTooLong, kRead };

// Reads the line "name"="text" into buffer when it is a well-formed string
// value of that name. The buffer is changed only on kRead.
LineValue ReadValueLine(const TextLine &line, const char *name, char *buffer,
                        std::size_t capacity) {
  const char *p = SkipBlanks(line.begin, line.end);
  if (p == line.end || *p != '"') return LineValue::kOther;
  const char *after_name;
  if (!ReadValueName(p + 1, line.end, name, &after_name)) {
    return LineValue::kOther;
  }
  p = SkipBlanks(after_name, line.end);
  if (p == line.end || *p != '=') return LineValue::kOther;
  p = SkipBlanks(p + 1, line.end);
  if (p == line.end || *p != '"') return LineValue::kOther;  // not a string
  // Measure first, so that a malformed line leaves the buffer as it was.
  std::size_t length = 0;
  char c = '\0';
  const char *q;
  const char *text = p + 1;
  for (p = text; (q = NextQuotedChar(p, line.end, &c)) != p; p = q) {
    if (q == nullptr) return LineValue::kOther;
    ++length;
  }
  if (SkipBlanks(p + 1, line.end) != line.end) return LineValue::kOther;
  if (length >= capacity) return LineValue::kTooLong;
  char *out = buffer;
  for (p = text; (q = NextQuotedChar(p, line.end, &c)) != p; p = q) *out++ = c;
  *out = '\0';
  return LineValue::kRead;
}

}  // namespace

bool HasRegistryHeader(const char *text, std::size_t size) {
  const char *end = text + size;
  const char *p = SkipByteOrderMark(text, end);
  if (p == end) return false;
  const TextLine line = CutLine(p, end);
  const char *content_end = TrimTrailingBlanks(line.begin, line.end);
  for (const char *header : kHeaders) {
    const std::size_t length = std::strlen(header);
    if (static_cast<std::size_t>(content_end - line.begin) == length &&
        std::memcmp(line.begin, header, length) == 0) {
      return true;
    }
  }
  return false;
}

RegistryRead ReadRegistryString(const char *text, std::size_t size,
                                const char *root, const char *path,
                                const char *name, char *buffer,
                                std::size_t capacity) {
  buffer[0] = '\0';
  if (!HasRegistryHeader(text, size)) return RegistryRead::kNoKey;
  const char *end = text + size;
  bool key_found = false;
  bool in_key = false;
  for (const char *p = text; p < end;) {
    const TextLine line = CutLine(p, end);
    p = line.next;
    if (IsAnyKeyLine(line)) {
      in_key = IsKeyLine(line, root, path);
      key_found = key_found || in_key;
      continue;
    }
    if (OpensHexContinuation(line)) {
      p = SkipContinuation(p, end);
      continue;
    }
    if (!in_key) continue;
    switch (ReadValueLine(line, name, buffer, capacity)) {
      case LineValue::kRead:
        return RegistryRead::kRead;
      case LineValue::kTooLong:
        return RegistryRead::kTooLong;
      case LineValue::kOther:
        break;
    }
  }
  return key_found ? RegistryRead::kNoValue : RegistryRead::kNoKey;
}

}  // namespace kyv
