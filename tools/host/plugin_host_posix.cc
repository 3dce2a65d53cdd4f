#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "host/plugin_host.h"

namespace kyv_host {
namespace {

template <typename Fn>
bool FindExport(void *library, const char *name, Fn *fn, std::string *error) {
  void *address = dlsym(library, name);
  if (address == nullptr) {
    *error = std::string("the library has no export ") + name;
    return false;
  }
  *fn = reinterpret_cast<Fn>(address);
  return true;
}

}  // namespace

const char *PluginFileName() { return "Kyv_Quenrix.so"; }

std::string ExecutableDir() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "./";
  std::string dir(path, static_cast<std::size_t>(n));
  return dir.substr(0, dir.rfind('/') + 1);
}

bool LoadPlugin(const std::string &path, PluginApi *api, std::string *error) {
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char *reason = dlerror();
    *error = "cannot load " + path + ": " + (reason ? reason : "unknown");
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
