// The registry and the profile functions of Windows itself.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "discovery/platform.h"

namespace kyv {
namespace {

// Windows counts sizes in DWORDs; the buffers here are far smaller.
DWORD ToDword(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
}

// The ANSI profile functions take paths shorter than MAX_PATH (Wine's
// overrun a buffer on a longer one): a longer path cannot be opened.
bool FitsAnsiPath(const char *path) {
  return std::strlen(path) < static_cast<std::size_t>(MAX_PATH);
}

// Replaces the %NAME% references in the terminated text in buffer by the
// environment's values. kTooLong when the result does not fit.
RegistryRead ExpandInPlace(char *buffer, DWORD room) {
  const std::unique_ptr<char[]> source(new (std::nothrow) char[room]);
  if (source == nullptr) {
    buffer[0] = '\0';
    return RegistryRead::kNoValue;
  }
  std::memcpy(source.get(), buffer, std::strlen(buffer) + 1);
  const DWORD needed = ExpandEnvironmentStringsA(source.get(), buffer, room);
  if (needed == 0 || needed > room) {
    buffer[0] = '\0';
    return needed == 0 ? RegistryRead::kNoValue : RegistryRead::kTooLong;
  }
  return RegistryRead::kRead;
}

}  // namespace

RegistryRead ReadMachineString(const char *key_path, const char *name,
                               char *buffer, std::size_t capacity) {
  buffer[0] = '\0';
  HKEY key;
  // Read rights only: the plug-in never writes the registry, and a user
  // without administrator rights may not open the key for more.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path, 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return RegistryRead::kNoKey;
  }
  const DWORD room = ToDword(capacity);
  DWORD stored = room;
  DWORD type = REG_NONE;
  const LONG status = RegQueryValueExA(
      key, name, nullptr, &type, reinterpret_cast<BYTE *>(buffer), &stored);
  RegCloseKey(key);
  // Only a string counts; a value of another type is as good as missing.
  const bool is_string = type == REG_SZ || type == REG_EXPAND_SZ;
  if (is_string && status == ERROR_MORE_DATA) {
    buffer[0] = '\0';
    return RegistryRead::kTooLong;
  }
  if (!is_string || status != ERROR_SUCCESS || stored > room) {
    buffer[0] = '\0';
    return RegistryRead::kNoValue;
  }
  const RegistryRead read = TerminateStoredString(buffer, stored, room);
  if (read != RegistryRead::kRead || type == REG_SZ) return read;
  return ExpandInPlace(buffer, room);
}

std::size_t ReadProfileEntry(const char *path, const char *section,
                             const char *key, const char *fallback,
                             char *buffer, std::size_t capacity) {
  if (!FitsAnsiPath(path)) {
    const std::size_t length = std::min(std::strlen(fallback), capacity - 1);
    std::memcpy(buffer, fallback, length);
    buffer[length] = '\0';
    return length;
  }
  const DWORD room = ToDword(capacity);
  const DWORD length =
      GetPrivateProfileStringA(section, key, fallback, buffer, room, path);
  buffer[std::min<DWORD>(length, room - 1)] = '\0';
  return std::strlen(buffer);
}

bool WriteProfileEntry(const char *path, const char *section, const char *key,
                       const char *value) {
  return FitsAnsiPath(path) &&
         WritePrivateProfileStringA(section, key, value, path) != FALSE;
}

char PathSeparator() { return '\\'; }

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace kyv
