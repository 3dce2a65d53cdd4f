// A build without cpp-httplib (the Windows build, a build without the
// library): no --serve.
#include "lister/platform/network.h"

namespace kyv_lister {

const bool kServeBuilt = false;

std::unique_ptr<PageServer> StartPageServer(const std::string &, int,
                                            const ServerLimits &,
                                            std::string *error) {
  *error = "this lister was built without cpp-httplib, so it has no --serve";
  return nullptr;
}

}  // namespace kyv_lister
