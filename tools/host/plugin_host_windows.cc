#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "host/plugin_host.h"
#include "host/plugin_host_platform.h"

namespace kyv_host {

const char *PluginFileName() { return "Kyv_Quenrix.dll"; }

std::string ExecutableDir() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return ".\\";
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of("\\/") + 1);
}

void *OpenLibrary(const std::string &path, std::string *error) {
  HMODULE library = LoadLibraryA(path.c_str());
  if (library == nullptr) {
    *error = "cannot load " + path + " (error " +
             std::to_string(GetLastError()) + ")";
  }
  return library;
}

void *FindLibrarySymbol(void *library, const char *name) {
  FARPROC address = GetProcAddress(static_cast<HMODULE>(library), name);
  return reinterpret_cast<void *>(address);
}

}  // namespace kyv_host
