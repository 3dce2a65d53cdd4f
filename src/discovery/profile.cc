/*
 * Finds one key in INI text held in memory, then copies its value out or streams the changed text
 * to a sink. Both directions rest on the same scan, whose result points into the caller's text, so
 * that text must stay unchanged until the call is over. The writer reduces its cases to one range
 * to cut and four flags, then emits what precedes the range, the new bytes and what follows.
 */
#include "discovery/profile.h"

#include <cstring>

#include "discovery/lines.h"

namespace kyv {
namespace {

constexpr char kCrLf[] = "\r\n";
constexpr char kLf[] = "\n";
constexpr char kLineBreaks[] = "\r\n";

// The name of a section line "[ name ]" without the blanks inside the
// brackets. False for other lines.
bool ReadSectionName(const TextLine &line, const char **begin,
                     const char **end) {
  const char *inside_begin;
  const char *inside_end;
  if (!FindBracketed(line, &inside_begin, &inside_end)) return false;
  *begin = SkipBlanks(inside_begin, inside_end);
  *end = TrimTrailingBlanks(*begin, inside_end);
  return true;
}

// Half-open ranges into the scanned text, not terminated. An empty value still has a position,
// where a new one can go in.
struct KeyLine {
  const char *key_begin;
  const char *key_end;
  const char *value_begin;
  const char *value_end;
};

// A line "key = value", the key and the value without their blanks. False
// for comments and lines without "=".
bool ReadKeyLine(const TextLine &line, KeyLine *out) {
  const char *p = SkipBlanks(line.begin, line.end);
  if (p == line.end || *p == ';') return false;
  // The first "=" splits the line: "a=b=c" has the key "a" and the value "b=c".
  const char *equals = static_cast<const char *>(
      std::memchr(p, '=', static_cast<std::size_t>(line.end - p)));
  if (equals == nullptr) return false;
  out->key_begin = p;
  out->key_end = TrimTrailingBlanks(p, equals);
  out->value_begin = SkipBlanks(equals + 1, line.end);
  out->value_end = TrimTrailingBlanks(out->value_begin, line.end);
  return true;
}

// A line that says something: neither blank nor a comment.
bool IsContentLine(const TextLine &line) {
  const char *p = SkipBlanks(line.begin, line.end);
  return p < line.end && *p != ';';
}

// last_line means something only with section_found, key only with key_found.
struct Lookup {
  bool section_found = false;
  TextLine last_line{};  // the section's line or its last content line
  bool key_found = false;
  KeyLine key{};
};

Lookup LookUp(const char *text, const char *end, const char *section,
              const char *key) {
  Lookup found;
  bool in_section = false;
  for (const char *p = SkipByteOrderMark(text, end); p < end;) {
    const TextLine line = CutLine(p, end);
    p = line.next;
    const char *name_begin;
    const char *name_end;
    // Tested before the key line, so that "[a=b]" opens a section and is no key.
    if (ReadSectionName(line, &name_begin, &name_end)) {
      if (in_section) break;  // only the first section of the name counts
      in_section = EqualsIgnoringCase(name_begin, name_end, section);
      if (in_section) {
        found.section_found = true;
        found.last_line = line;
      }
      continue;
    }
    if (!in_section) continue;
    KeyLine candidate;
    if (ReadKeyLine(line, &candidate) &&
        EqualsIgnoringCase(candidate.key_begin, candidate.key_end, key)) {
      found.key_found = true;
      found.key = candidate;
      return found;
    }
    // A line without "=" also moves the place where a missing key goes in.
    if (IsContentLine(line)) found.last_line = line;
  }
  return found;
}

std::size_t CopyCut(const char *begin, const char *end, char *buffer,
                    std::size_t capacity) {
  std::size_t length = static_cast<std::size_t>(end - begin);
  // A capacity of 0 would wrap here; ReadProfileValue returns before that. With capacity 4,
  // "ABCDE" becomes "ABC" and 3 is returned.
  if (length > capacity - 1) length = capacity - 1;
  std::memcpy(buffer, begin, length);
  buffer[length] = '\0';
  return length;
}

// The line end of the file's first line; CR LF, as Windows writes, when
// the file has none.
const char *LineEndOf(const char *text, const char *end) {
  const char *feed = static_cast<const char *>(
      std::memchr(text, '\n', static_cast<std::size_t>(end - text)));
  if (feed == nullptr || (feed > text && feed[-1] == '\r')) return kCrLf;
  return kLf;
}

// Hands pieces to a sink until it refuses one.
class Emitter {
 public:
  explicit Emitter(ByteSink sink) : sink_(sink) {}
  void Put(const char *bytes, std::size_t size) {
    // After a refusal ok_ stays false and later pieces are dropped, so the writer needs to ask for
    // the outcome just once.
    if (ok_ && size > 0) ok_ = sink_.write(sink_.context, bytes, size);
  }
  void Put(const char *text) { Put(text, std::strlen(text)); }
  bool ok() const { return ok_; }

 private:
  ByteSink sink_;
  bool ok_ = true;
};

}  // namespace

std::size_t ReadProfileValue(const char *text, std::size_t size,
                             const char *section, const char *key,
                             const char *fallback, char *buffer,
                             std::size_t capacity) {
  if (capacity == 0) return 0;
  const Lookup found = LookUp(text, text + size, section, key);
  if (!found.key_found) {
    return CopyCut(fallback, fallback + std::strlen(fallback), buffer,
                   capacity);
  }
  const char *begin = found.key.value_begin;
  const char *end = found.key.value_end;
  // Without the length test a lone quote would count as both ends of a pair.
  if (end - begin >= 2 && (*begin == '"' || *begin == '\'') &&
      end[-1] == *begin) {
    ++begin;
    --end;
  }
  return CopyCut(begin, end, buffer, capacity);
}

bool WriteProfileValue(const char *text, std::size_t size, const char *section,
                       const char *key, const char *value, ByteSink sink) {
  // Checked before anything is emitted, so that a refused name or value leaves the sink untouched.
  if (std::strpbrk(section, kLineBreaks) != nullptr ||
      std::strpbrk(key, kLineBreaks) != nullptr ||
      std::strpbrk(value, kLineBreaks) != nullptr) {
    return false;
  }
  const char *end = text + size;
  const char *line_end = LineEndOf(text, end);
  const Lookup found = LookUp(text, end, section, key);

  // The old bytes [cut_begin, cut_end) make way for the new ones.
  const char *cut_begin = end;
  const char *cut_end = end;
  bool add_section = false;
  bool add_key = true;
  bool line_end_first = false;
  bool line_end_last = true;
  if (found.key_found) {
    // Old quotes lie inside the cut range and go; the blanks around the value stay.
    cut_begin = found.key.value_begin;
    cut_end = found.key.value_end;
    add_key = false;
    line_end_last = false;
  } else if (found.section_found) {
    // An empty cut: the key is inserted and nothing goes. In "[A]\nx=1", without a final line end,
    // setting y to 2 gives "[A]\nx=1\ny=2".
    cut_begin = cut_end = found.last_line.next;
    line_end_first = !found.last_line.ended;
    line_end_last = found.last_line.ended;
  } else {
    add_section = true;
    // An empty text, or a byte-order mark alone, has no line to close; the first test also keeps
    // end[-1] from being read before the text.
    const bool open_last_line =
        SkipByteOrderMark(text, end) < end && end[-1] != '\n';
    line_end_first = open_last_line;
    line_end_last = !open_last_line;
  }

  Emitter out(sink);
  // Pieces go out in file order; a sink that counts bytes to know its place, as CompareWithNew
  // does, depends on it.
  out.Put(text, static_cast<std::size_t>(cut_begin - text));
  if (line_end_first) out.Put(line_end);
  if (add_section) {
    out.Put("[");
    out.Put(section);
    out.Put("]");
    out.Put(line_end);
  }
  if (add_key) {
    out.Put(key);
    out.Put("=");
  }
  out.Put(value);
  if (line_end_last) out.Put(line_end);
  out.Put(cut_end, static_cast<std::size_t>(end - cut_end));
  return out.ok();
}

}  // namespace kyv
