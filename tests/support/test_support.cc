/*
 * Gives tests one shared set of the library's entry points, loaded on the first call to Plugin(),
 * and reads back files for comparison.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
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
      // A failure alone would let the test go on and call through null pointers.
      std::abort();
    }
    return loaded;
  }();
  return api;
}

std::string ReadFile(const std::string &path) {
  std::string content;
  // Binary mode keeps CR LF as it stands on Windows.
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "(missing)";
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    content.append(chunk, got);
  }
  std::fclose(file);
  return content;
}

}  // namespace kyv_test
