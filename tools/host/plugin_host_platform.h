// What loading a library takes from the platform. One implementation per
// platform: plugin_host_posix.cc, plugin_host_windows.cc.
#ifndef KYV_TOOLS_HOST_PLUGIN_HOST_PLATFORM_H
#define KYV_TOOLS_HOST_PLUGIN_HOST_PLATFORM_H

#include <string>

namespace kyv_host {

// Opens the library at path, or returns null with a one-line reason in
// error. The library stays loaded for the life of the process.
void *OpenLibrary(const std::string &path, std::string *error);

// The address of the export name, or null.
void *FindLibrarySymbol(void *library, const char *name);

}  // namespace kyv_host

#endif
