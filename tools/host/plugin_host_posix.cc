/*
 * Finds the program's folder through /proc and loads libraries with the dlopen family.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "host/plugin_host.h"
#include "host/plugin_host_platform.h"

namespace kyv_host {

const char *PluginFileName() { return "Kyv_Quenrix.so"; }

std::string ExecutableDir() {
  char path[PATH_MAX];
  // readlink writes no terminator, so the string below is built from n.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "./";
  std::string dir(path, static_cast<std::size_t>(n));
  return dir.substr(0, dir.rfind('/') + 1);
}

void *OpenLibrary(const std::string &path, std::string *error) {
  // RTLD_NOW makes unresolved symbols fail here and not at a later call.
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror clears its message when read, so it is called once and kept.
    const char *reason = dlerror();
    *error = "cannot load " + path + ": " + (reason ? reason : "unknown");
  }
  return library;
}

void *FindLibrarySymbol(void *library, const char *name) {
  return dlsym(library, name);
}

}  // namespace kyv_host
