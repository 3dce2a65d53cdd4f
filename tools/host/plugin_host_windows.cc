/*
 * Finds the program's folder and loads libraries through the wide Windows calls, while paths stay
 * UTF-8 in std::string for the callers.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "host/plugin_host.h"
#include "host/plugin_host_platform.h"
#include "host/wide_text.h"

namespace kyv_host {

const char *PluginFileName() { return "Kyv_Quenrix.dll"; }

// Wide characters, so that a folder named in any characters is found.
std::string ExecutableDir() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A path that does not fit is cut and n equals MAX_PATH, so that case takes the current folder,
  // as failure does.
  if (n == 0 || n >= MAX_PATH) return ".\\";
  const std::string dir = Utf8FromWide(path);
  // Cuts after the last separator of either kind, keeping it.
  return dir.substr(0, dir.find_last_of("\\/") + 1);
}

void *OpenLibrary(const std::string &path, std::string *error) {
  HMODULE library = LoadLibraryW(WideFromUtf8(path).c_str());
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
