#include "discovery/discovery.h"

namespace kyv {

void FindInstallation(InstallationRecord *records) { records[0].Found = 0; }

int32_t SwitchLogOn(const InstallationRecord &) { return 0; }

}  // namespace kyv
