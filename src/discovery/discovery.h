// The mail program's installation, found through the registry and its
// configuration file, and the switch that turns its log on.
#ifndef KYV_DISCOVERY_DISCOVERY_H
#define KYV_DISCOVERY_DISCOVERY_H

#include "Kyv_Quenrix.h"

namespace kyv {

// Fills records[0] and records[1].Found, or only records[0].Found = 0.
// REQUIRES: room for two entries.
void FindInstallation(InstallationRecord *records);

// Writes record.LogPath as the log file into record.ConfigPath; 1 on success.
int32_t SwitchLogOn(const InstallationRecord &record);

}  // namespace kyv

#endif
