/*
 * Turns a library path into a filled PluginApi. LoadPlugin opens the library and looks up each
 * export through FindExport; the two functions for a library near the program build on it, one
 * returning the error and the other exiting. The platform's part stays behind OpenLibrary and
 * FindLibrarySymbol.
 */
#include "host/plugin_host.h"

#include <cstdio>
#include <cstdlib>

#include "host/plugin_host_platform.h"

namespace kyv_host {
namespace {

// Fn is deduced from the PluginApi field, so the untyped address is cast to exactly that field's
// type.
template <typename Fn>
bool FindExport(void *library, const char *name, Fn *fn, std::string *error) {
  void *address = FindLibrarySymbol(library, name);
  if (address == nullptr) {
    *error = std::string("the library has no export ") + name;
    return false;
  }
  *fn = reinterpret_cast<Fn>(address);
  return true;
}

}  // namespace

bool LoadPlugin(const std::string &path, PluginApi *api, std::string *error) {
  void *library = OpenLibrary(path, error);
  if (library == nullptr) return false;
  // The chain stops at the first missing export, which error then names; fields after it keep
  // their old values.
  return FindExport(library, "GetPluginInfo", &api->GetPluginInfo, error) &&
         FindExport(library, "AutoSearch", &api->AutoSearch, error) &&
         FindExport(library, "EnableLog", &api->EnableLog, error) &&
         FindExport(library, "TestBlock", &api->TestBlock, error) &&
         FindExport(library, "GetDateTime", &api->GetDateTime, error) &&
         FindExport(library, "GetItem", &api->GetItem, error);
}

bool LoadPluginBesideProgram(PluginApi *api, std::string *path,
                             std::string *error) {
  const std::string dir = ExecutableDir();
  // dir ends with a separator, and its last character supplies the platform's own: "/opt/bin/"
  // gives "/opt/bin/../lib/".
  const std::string places[] = {dir,
                                dir + ".." + dir.back() + "lib" + dir.back()};
  std::string first_error;
  for (const std::string &place : places) {
    *path = place + PluginFileName();
    if (LoadPlugin(*path, api, error)) return true;
    if (first_error.empty()) first_error = *error;
  }
  *error = first_error;
  return false;
}

const PluginApi &PluginBesideProgramOrExit(const char *program) {
  // Runs on the first call only, so a later call's program name is not used.
  static const PluginApi api = [program] {
    PluginApi loaded;
    std::string path;
    std::string error;
    if (!LoadPluginBesideProgram(&loaded, &path, &error)) {
      std::fprintf(stderr, "%s: %s\n", program, error.c_str());
      std::exit(1);
    }
    return loaded;
  }();
  return api;
}

}  // namespace kyv_host
