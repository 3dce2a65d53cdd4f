// Session lister: loads the plug-in as a host does and shows its identity.
#include <cstdio>
#include <string>

#include "host/plugin_host.h"

int main() {
  kyv_host::PluginApi api;
  std::string error;
  const std::string path =
      kyv_host::ExecutableDir() + kyv_host::PluginFileName();
  if (!kyv_host::LoadPlugin(path, &api, &error)) {
    std::fprintf(stderr, "quenrix-sessions: %s\n", error.c_str());
    return 3;
  }
  PluginInfo info{};
  info.Size = sizeof info;
  if (api.GetPluginInfo(&info) != 1) return 3;
  std::printf("%s: %s (%u.%u)\n", info.Name, info.Description, info.Info1,
              info.Info2);
  return 0;
}
