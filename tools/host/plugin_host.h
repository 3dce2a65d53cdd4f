// Loads the plug-in at run time as a host application does: the library is
// opened by path, the six exports are found by name and called through
// pointers of the declared calling convention.
#ifndef KYV_TOOLS_HOST_PLUGIN_HOST_H
#define KYV_TOOLS_HOST_PLUGIN_HOST_H

#include <string>

#include "Kyv_Quenrix.h"

namespace kyv_host {

// The six exports, each of the type Kyv_Quenrix.h declares it with.
struct PluginApi {
  decltype(&::GetPluginInfo) GetPluginInfo = nullptr;
  decltype(&::AutoSearch) AutoSearch = nullptr;
  decltype(&::EnableLog) EnableLog = nullptr;
  decltype(&::TestBlock) TestBlock = nullptr;
  decltype(&::GetDateTime) GetDateTime = nullptr;
  decltype(&::GetItem) GetItem = nullptr;
};

// The library's file name on this platform: "Kyv_Quenrix.dll" or
// "Kyv_Quenrix.so".
const char *PluginFileName();

// Path of the running program's folder, with a trailing separator.
std::string ExecutableDir();

// Loads the library at path and fills api with its six exports. On failure
// returns false and puts a one-line reason in error; the library stays
// loaded for the life of the process once loaded.
bool LoadPlugin(const std::string &path, PluginApi *api, std::string *error);

// Loads the library from beside the running program or, where it is
// installed, from lib/ beside the program's bin/ folder. Sets *path to the
// file loaded; on failure *error says why the first place failed.
bool LoadPluginBesideProgram(PluginApi *api, std::string *path,
                             std::string *error);

// For benchmarks and tools that cannot go on without it: the library beside
// the program, loaded once; on failure the reason goes to standard error,
// after program's name, and the process exits with status 1.
const PluginApi &PluginBesideProgramOrExit(const char *program);

}  // namespace kyv_host

#endif
