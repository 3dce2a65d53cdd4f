#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kyv_test {

const kyv_host::PluginApi &Plugin() {
  static const kyv_host::PluginApi api = [] {
    kyv_host::PluginApi loaded;
    std::string error;
    const std::string path =
        kyv_host::ExecutableDir() + kyv_host::PluginFileName();
    if (!kyv_host::LoadPlugin(path, &loaded, &error)) {
      ADD_FAILURE() << error;
      std::abort();
    }
    return loaded;
  }();
  return api;
}

}  // namespace kyv_test
