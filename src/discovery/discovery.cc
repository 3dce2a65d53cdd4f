#include "discovery/discovery.h"

#include <cstring>

#include "discovery/platform.h"

namespace kyv {
namespace {

constexpr char kKeyPath[] = "SOFTWARE\\Ostrevel\\Quenrix";
constexpr char kHomeValue[] = "HomeDir";
constexpr char kConfigFileName[] = "quenrix.ini";
constexpr char kDefaultLogFileName[] = "quenrix.log";
constexpr char kSection[] = "PathNames";
constexpr char kLogFileKey[] = "LogFileName";
constexpr char kInstallationName[] = "Quenrix";

// Room of each path field, terminator included.
constexpr std::size_t kPathCapacity = sizeof(InstallationRecord::LogPath);
static_assert(sizeof(InstallationRecord::ConfigPath) == kPathCapacity);
static_assert(sizeof(InstallationRecord::Name) >= sizeof kInstallationName);
// The configured log file is read with one more byte than its field, so
// that a value too long for the field shows as such instead of being cut.
constexpr std::size_t kConfiguredCapacity = kPathCapacity + 1;
// A configuration path this long or longer is beyond the Windows profile
// functions (MAX_PATH); every build keeps to that, so all report the same.
constexpr std::size_t kConfigPathLimit = 260;

// Writes home, a separator when home is not empty and lacks one, and name
// into out. False when the path does not fit: a shortened path would name
// another file.
bool JoinPath(const char *home, const char *name, char (&out)[kPathCapacity]) {
  const std::size_t home_length = std::strlen(home);
  const bool add_separator =
      home_length > 0 && !IsPathSeparator(home[home_length - 1]);
  const std::size_t head_length = home_length + (add_separator ? 1 : 0);
  const std::size_t name_length = std::strlen(name);
  if (head_length + name_length >= kPathCapacity) return false;
  std::memcpy(out, home, home_length);
  if (add_separator) out[home_length] = PathSeparator();
  std::memcpy(out + head_length, name, name_length + 1);
  return true;
}

bool IsTerminated(const char (&field)[kPathCapacity]) {
  return std::memchr(field, '\0', kPathCapacity) != nullptr;
}

}  // namespace

void FindInstallation(InstallationRecord *records) {
  InstallationRecord &entry = records[0];
  // Built apart first: nothing of an installation that does not fit is
  // written.
  char home[kPathCapacity];
  const RegistryRead home_read =
      ReadMachineString(kKeyPath, kHomeValue, home, sizeof home);
  char config_path[kPathCapacity];
  char default_log_path[kPathCapacity];
  // A missing home directory leaves the bare file names.
  if (home_read == RegistryRead::kNoKey ||
      home_read == RegistryRead::kTooLong ||
      !JoinPath(home, kConfigFileName, config_path) ||
      !JoinPath(home, kDefaultLogFileName, default_log_path) ||
      std::strlen(config_path) >= kConfigPathLimit) {
    entry.Found = 0;
    return;
  }

  char configured[kConfiguredCapacity];
  std::size_t length = ReadProfileEntry(config_path, kSection, kLogFileKey, "",
                                        configured, sizeof configured);
  if (length >= kPathCapacity) {
    entry.Found = 0;
    return;
  }
  // A value naming a folder names no log file.
  if (length > 0 && configured[length - 1] == '\\') {
    configured[0] = '\0';
    length = 0;
  }

  const char *log_path = length > 0 ? configured : default_log_path;
  std::memcpy(entry.ConfigPath, config_path, std::strlen(config_path) + 1);
  std::memcpy(entry.LogPath, log_path, std::strlen(log_path) + 1);
  entry.Found = 1;
  // The first character's code, read as a signed 8-bit number: 0 exactly
  // when no log file is configured, negative from 128 up.
  entry.LogEnabled = static_cast<int8_t>(configured[0]);
  std::memcpy(entry.Name, kInstallationName, sizeof kInstallationName);
  records[1].Found = 0;
}

int32_t SwitchLogOn(const InstallationRecord &record) {
  // Refused rather than read beyond its fields.
  if (!IsTerminated(record.LogPath) || !IsTerminated(record.ConfigPath) ||
      std::strlen(record.ConfigPath) >= kConfigPathLimit) {
    return 0;
  }
  return WriteProfileEntry(record.ConfigPath, kSection, kLogFileKey,
                           record.LogPath)
             ? 1
             : 0;
}

}  // namespace kyv
