// The profile reader and writer on any file: a write followed by a read
// gives the value back, and the write changes at most one line of the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "discovery/profile.h"

namespace {

constexpr char kSection[] = "PathNames";
constexpr char kKey[] = "LogFileName";
// Values are drawn from the characters of a path, so that the read-back is
// exact (no blanks to drop, no quotes to lose).
constexpr char kValueAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789:\\._-";
constexpr std::size_t kMaxValue = 40;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Append(void *context, const char *bytes, std::size_t size) {
  static_cast<std::string *>(context)->append(bytes, size);
  return true;
}

std::string Read(const char *text, std::size_t size, std::size_t capacity) {
  std::unique_ptr<char[]> buffer(new char[capacity]);
  const std::size_t n = kyv::ReadProfileValue(
      text, size, kSection, kKey, "(default)", buffer.get(), capacity);
  Check(n < capacity && buffer[n] == '\0');
  return std::string(buffer.get(), n);
}

// True when new differs from old only inside one line of old: what lies
// between their common prefix and suffix holds no line feed of old.
bool ChangesOneLine(const std::string &old, const std::string &now) {
  std::size_t prefix = 0;
  while (prefix < old.size() && prefix < now.size() &&
         old[prefix] == now[prefix]) {
    ++prefix;
  }
  std::size_t suffix = 0;
  while (suffix < old.size() - prefix && suffix < now.size() - prefix &&
         old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
    ++suffix;
  }
  return old.find('\n', prefix) >= old.size() - suffix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the value's length; the value's characters come
  // next, the file is the rest.
  std::size_t value_length = data[0] % (kMaxValue + 1);
  if (value_length > size - 1) value_length = size - 1;
  std::string value;
  for (std::size_t i = 0; i < value_length; ++i) {
    value += kValueAlphabet[data[1 + i] % (sizeof kValueAlphabet - 1)];
  }
  const std::size_t file_size = size - 1 - value_length;
  std::unique_ptr<char[]> file(new char[file_size == 0 ? 1 : file_size]);
  if (file_size != 0)
    std::memcpy(file.get(), data + 1 + value_length, file_size);

  (void)Read(file.get(), file_size, 1);
  (void)Read(file.get(), file_size, 4);

  std::string written;
  const kyv::ByteSink sink{Append, &written};
  Check(kyv::WriteProfileValue(file.get(), file_size, kSection, kKey,
                               value.c_str(), sink));
  Check(ChangesOneLine(std::string(file.get(), file_size), written));
  Check(Read(written.data(), written.size(), 1024) == value);
  return 0;
}
