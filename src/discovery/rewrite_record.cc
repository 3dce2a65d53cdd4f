#include "discovery/rewrite_record.h"

#include <cstring>

namespace kyv {
namespace {

constexpr char kTag[] = "kyv-rewrite 1 ";
constexpr int kDigestDigits = 16;
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::uint64_t kFnvOffset = 14695981039346656037u;
constexpr std::uint64_t kFnvPrime = 1099511628211u;

// Emits a terminated string with its NUL.
bool PutString(const char *text, ByteSink sink) {
  return sink.write(sink.context, text, std::strlen(text) + 1);
}

// Reads the decimal digits at [*p, end) up to a space; false on none, on
// another byte or when the number does not fit.
bool ReadSize(const char **p, const char *end, std::size_t *size) {
  const char *digits = *p;
  std::size_t n = 0;
  for (; *p < end && **p >= '0' && **p <= '9'; ++*p) {
    const auto digit = static_cast<std::size_t>(**p - '0');
    if (n > (static_cast<std::size_t>(-1) - digit) / 10) return false;
    n = n * 10 + digit;
  }
  if (*p == digits || *p == end || **p != ' ') return false;
  ++*p;
  *size = n;
  return true;
}

// Reads 16 lower-case hexadecimal digits and the line feed after them.
bool ReadDigest(const char **p, const char *end, std::uint64_t *digest) {
  if (end - *p < kDigestDigits + 1) return false;
  std::uint64_t n = 0;
  for (int i = 0; i < kDigestDigits; ++i, ++*p) {
    const char c = **p;
    std::uint64_t nibble;
    if (c >= '0' && c <= '9') {
      nibble = static_cast<std::uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      nibble = static_cast<std::uint64_t>(c - 'a' + 10);
    } else {
      return false;
    }
    n = (n << 4) | nibble;
  }
  if (**p != '\n') return false;
  ++*p;
  *digest = n;
  return true;
}

// The string at [*p, end) up to its NUL; false when it has none.
bool ReadString(const char **p, const char *end, const char **text) {
  const void *nul = std::memchr(*p, '\0', static_cast<std::size_t>(end - *p));
  if (nul == nullptr) return false;
  *text = *p;
  *p = static_cast<const char *>(nul) + 1;
  return true;
}

// Follows the new file as the rewrite makes it, byte for byte, against the
// file found: each of its bytes must be the new file's or the old file's.
struct Comparison {
  const char *old;
  std::size_t old_size;
  const char *file;
  std::size_t file_size;
  std::size_t at;         // bytes of the new file seen so far
  bool differs_from_new;  // the file differs from them somewhere
};

bool CompareWithNew(void *context, const char *bytes, std::size_t size) {
  auto *c = static_cast<Comparison *>(context);
  for (std::size_t i = 0; i < size; ++i, ++c->at) {
    if (c->at >= c->file_size || c->file[c->at] == bytes[i]) continue;
    // The sink refusing ends the rewrite: the file is none it can leave.
    if (c->at >= c->old_size || c->file[c->at] != c->old[c->at]) return false;
    c->differs_from_new = true;
  }
  return true;
}

}  // namespace

std::uint64_t DigestOf(const char *bytes, std::size_t size) {
  std::uint64_t digest = kFnvOffset;
  for (std::size_t i = 0; i < size; ++i) {
    digest = (digest ^ static_cast<unsigned char>(bytes[i])) * kFnvPrime;
  }
  return digest;
}

bool WriteRewriteRecord(const char *old, std::size_t size, const char *section,
                        const char *key, const char *value, ByteSink sink) {
  // The size's digits, written backwards from the end of their room.
  char digits[24];
  char *first = digits + sizeof digits;
  std::size_t n = size;
  do {
    *--first = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  char digest[kDigestDigits + 1];
  std::uint64_t bits = DigestOf(old, size);
  for (int i = kDigestDigits - 1; i >= 0; --i, bits >>= 4) {
    digest[i] = kHexDigits[bits & 0xF];
  }
  digest[kDigestDigits] = '\n';
  return sink.write(sink.context, kTag, sizeof kTag - 1) &&
         sink.write(sink.context, first,
                    static_cast<std::size_t>(digits + sizeof digits - first)) &&
         sink.write(sink.context, " ", 1) &&
         sink.write(sink.context, digest, sizeof digest) &&
         PutString(section, sink) && PutString(key, sink) &&
         PutString(value, sink);
}

bool ReadRewriteRecord(const char *text, std::size_t size,
                       RewriteRecord *record) {
  const char *p = text;
  const char *end = text + size;
  const std::size_t tag_length = sizeof kTag - 1;
  if (size < tag_length || std::memcmp(p, kTag, tag_length) != 0) {
    return false;
  }
  p += tag_length;
  return ReadSize(&p, end, &record->old_size) &&
         ReadDigest(&p, end, &record->old_digest) &&
         ReadString(&p, end, &record->section) &&
         ReadString(&p, end, &record->key) &&
         ReadString(&p, end, &record->value) && p == end;
}

bool IsLeftInPart(const RewriteRecord &record, const char *old,
                  std::size_t old_size, const char *file,
                  std::size_t file_size) {
  if (old_size != record.old_size ||
      DigestOf(old, old_size) != record.old_digest) {
    return false;
  }
  if (file_size == old_size && std::memcmp(file, old, old_size) == 0) {
    return false;
  }
  Comparison c = {old, old_size, file, file_size, 0, false};
  if (!WriteProfileValue(old, old_size, record.section, record.key,
                         record.value, ByteSink{CompareWithNew, &c})) {
    return false;
  }
  const std::size_t new_size = c.at;
  // Past the new file's end only the old file's bytes can stand.
  if (file_size > new_size) {
    if (file_size > old_size || std::memcmp(file + new_size, old + new_size,
                                            file_size - new_size) != 0) {
      return false;
    }
    c.differs_from_new = true;
  }
  const std::size_t shorter = old_size < new_size ? old_size : new_size;
  return file_size >= shorter && (c.differs_from_new || file_size != new_size);
}

}  // namespace kyv
