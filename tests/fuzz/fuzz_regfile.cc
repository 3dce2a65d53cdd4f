// The registry-file reader on any file: no read outside the file, no write
// beyond the buffer, and a terminated result on every outcome.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "discovery/regfile.h"

namespace {

constexpr unsigned char kGuard = 0xA5;
// A field-sized buffer and a tiny one, so that both fitting and cut values
// are tried.
constexpr std::size_t kCapacities[] = {1024, 8};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  // Exactly the file's bytes, without a terminator: the reader is given the
  // size and must not read on.
  std::unique_ptr<char[]> file(new char[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(file.get(), data, size);

  (void)kyv::HasRegistryHeader(file.get(), size);
  for (std::size_t capacity : kCapacities) {
    std::unique_ptr<char[]> buffer(new char[capacity + 1]);
    std::memset(buffer.get(), kGuard, capacity + 1);
    const kyv::RegistryRead read = kyv::ReadRegistryString(
        file.get(), size, "HKEY_LOCAL_MACHINE", "SOFTWARE\\Ostrevel\\Quenrix",
        "HomeDir", buffer.get(), capacity);
    Check(static_cast<unsigned char>(buffer[capacity]) == kGuard);
    Check(std::memchr(buffer.get(), '\0', capacity) != nullptr);
    if (read != kyv::RegistryRead::kRead) Check(buffer[0] == '\0');
  }
  return 0;
}
