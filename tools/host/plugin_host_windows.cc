#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "host/plugin_host.h"

namespace kyv_host {
namespace {

template <typename Fn>
bool FindExport(HMODULE library, const char *name, Fn *fn,
                std::string *error) {
  FARPROC address = GetProcAddress(library, name);
  if (address == nullptr) {
    *error = std::string("the library has no export ") + name;
    return false;
  }
  *fn = reinterpret_cast<Fn>(reinterpret_cast<void *>(address));
  return true;
}

}  // namespace

const char *PluginFileName() { return "Kyv_Quenrix.dll"; }

std::string ExecutableDir() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return ".\\";
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of("\\/") + 1);
}

bool LoadPlugin(const std::string &path, PluginApi *api, std::string *error) {
  HMODULE library = LoadLibraryA(path.c_str());
  if (library == nullptr) {
    *error = "cannot load " + path + " (error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  return FindExport(library, "GetPluginInfo", &api->GetPluginInfo, error) &&
         FindExport(library, "AutoSearch", &api->AutoSearch, error) &&
         FindExport(library, "EnableLog", &api->EnableLog, error) &&
         FindExport(library, "TestBlock", &api->TestBlock, error) &&
         FindExport(library, "GetDateTime", &api->GetDateTime, error) &&
         FindExport(library, "GetItem", &api->GetItem, error);
}

}  // namespace kyv_host
