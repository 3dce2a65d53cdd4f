// The services of the host system that discovery needs: the registry and
// the profile functions for INI-style files. Each platform has one file:
// platform_windows.cc calls the system's own functions, platform_posix.cc
// puts stand-ins in their place (regfile.h, profile.h).
#ifndef KYV_DISCOVERY_PLATFORM_H
#define KYV_DISCOVERY_PLATFORM_H

#include <cstddef>

#include "discovery/registry_value.h"

namespace kyv {

// Opens HKEY_LOCAL_MACHINE\key_path for reading only, reads its string
// value `name` into buffer and closes the key again. A value of any type
// but a string (one to be expanded is expanded) is kNoValue. On every
// outcome but kRead the buffer holds "". A value stored without its
// terminator is terminated here; one that leaves no room for the terminator
// is kTooLong.
// REQUIRES: capacity > 0.
RegistryRead ReadMachineString(const char *key_path, const char *name,
                               char *buffer, std::size_t capacity);

// GetPrivateProfileString: the value of key in section of the INI file at
// path, or fallback when the file, the section or the key is missing, cut
// to capacity - 1 characters and terminated. Returns its length.
// REQUIRES: capacity > 0.
std::size_t ReadProfileEntry(const char *path, const char *section,
                             const char *key, const char *fallback,
                             char *buffer, std::size_t capacity);

// WritePrivateProfileString: sets key in section of the INI file at path to
// value, creating the section or the file as needed. True when written.
bool WriteProfileEntry(const char *path, const char *section, const char *key,
                       const char *value);

// The separator put between a folder and a file name: "\" under Windows,
// "/" elsewhere.
char PathSeparator();

// Whether a folder's path ending in c already ends with its separator:
// "\" or "/" under Windows, "/" elsewhere.
bool IsPathSeparator(char c);

}  // namespace kyv

#endif
