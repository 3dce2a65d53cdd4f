// The mail program's installation, found through the registry and its
// configuration file, and the switch that turns its log on.
#ifndef KYV_DISCOVERY_DISCOVERY_H
#define KYV_DISCOVERY_DISCOVERY_H

#include "Kyv_Quenrix.h"

namespace kyv {

// Reads the home directory from the registry value "HomeDir" of
// HKEY_LOCAL_MACHINE\SOFTWARE\Ostrevel\Quenrix and the log file from the
// key "LogFileName" of section "PathNames" of its "quenrix.ini". Fills
// records[0] and sets records[1].Found = 0; when there is no installation
// writes only records[0].Found = 0.
// A home directory without its trailing separator is given one. A path
// that does not fit its 1024-byte field is never cut short, and a
// configuration path of 260 characters or more cannot be opened by the
// Windows profile functions: in both cases the installation is not
// reported (records[0].Found = 0 and nothing else written).
// REQUIRES: room for two entries.
void FindInstallation(InstallationRecord *records);

// Writes record.LogPath as "LogFileName" of section "PathNames" into the
// file record.ConfigPath; 1 when written, 0 otherwise. The record is not
// changed. A record whose path fields lack their terminator, or whose
// configuration path is 260 characters or more, gives 0.
int32_t SwitchLogOn(const InstallationRecord &record);

}  // namespace kyv

#endif
