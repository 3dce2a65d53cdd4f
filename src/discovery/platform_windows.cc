// The registry and the profile functions of Windows itself.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "discovery/platform.h"

namespace kyv {
namespace {

// Windows counts sizes in DWORDs; the buffers here are far smaller.
DWORD ToDword(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
}

// The ANSI profile functions take paths shorter than MAX_PATH; Wine's
// overrun a buffer of that size on a longer bare file name. A longer path
// is treated as a file that cannot be opened.
bool FitsAnsiPath(const char *path) {
  return std::strlen(path) < static_cast<std::size_t>(MAX_PATH);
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
  const LONG status = RegQueryValueExA(
      key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(buffer), &stored);
  RegCloseKey(key);
  if (status == ERROR_MORE_DATA) {
    buffer[0] = '\0';
    return RegistryRead::kTooLong;
  }
  if (status != ERROR_SUCCESS || stored > room) {
    buffer[0] = '\0';
    return RegistryRead::kNoValue;
  }
  return TerminateStoredString(buffer, stored, room);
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

}  // namespace kyv
