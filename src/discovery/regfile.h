// The stand-in for the registry where there is none: a text file in the
// registry editor's export format, e.g.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Ostrevel\Quenrix]
//   "HomeDir"="D:\\MAIL\\"
//
// The first line is "Windows Registry Editor Version 5.00" or "REGEDIT4"
// (after an optional UTF-8 byte-order mark). A key is the bracketed path of
// its line; its values follow up to the next bracketed line. A string value
// is a line "Name"="text", where \\ stands for a backslash and \" for a
// quote. Key paths and value names compare without regard to case, as in
// the registry. Values of other kinds (dword:, hex:) and malformed lines
// are passed over, a hex value with the lines that continue it (each line
// but its last ending in "\").
#ifndef KYV_DISCOVERY_REGFILE_H
#define KYV_DISCOVERY_REGFILE_H

#include <cstddef>

#include "discovery/registry_value.h"

namespace kyv {

// True when the text's first line is a registry export header.
bool HasRegistryHeader(const char *text, std::size_t size);

// Reads the string value `name` of the key root\path, e.g. root
// "HKEY_LOCAL_MACHINE" and path "SOFTWARE\Ostrevel\Quenrix", from the
// export in [text, text + size). The first well-formed line of that name,
// in any section of the key, gives the value. kNoKey when the text has no
// header or no such key. On every outcome but kRead the buffer holds "".
// REQUIRES: text not null, also when size is 0; capacity > 0; root, path
// and name terminated.
RegistryRead ReadRegistryString(const char *text, std::size_t size,
                                const char *root, const char *path,
                                const char *name, char *buffer,
                                std::size_t capacity);

}  // namespace kyv

#endif
