// The stand-ins where there is no Windows: the registry is a text file in
// the registry editor's export format, found through KYV_REGISTRY_FILE; the
// profile functions read and write the INI file itself.
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "discovery/file_posix.h"
#include "discovery/platform.h"
#include "discovery/profile.h"
#include "discovery/profile_write_posix.h"
#include "discovery/regfile.h"

namespace kyv {
namespace {

constexpr char kRegistryFileVariable[] = "KYV_REGISTRY_FILE";
constexpr char kDefaultRegistryFile[] = "/etc/kyv/registry.reg";
constexpr char kMachineRoot[] = "HKEY_LOCAL_MACHINE";

struct FreeDeleter {
  void operator()(char *p) const { std::free(p); }
};

}  // namespace

RegistryRead ReadMachineString(const char *key_path, const char *name,
                               char *buffer, std::size_t capacity) {
  buffer[0] = '\0';
  const char *path = std::getenv(kRegistryFileVariable);
  if (path == nullptr || *path == '\0') path = kDefaultRegistryFile;
  FileBytes file;
  if (ReadWholeFile(path, &file) != FileRead::kRead) {
    return RegistryRead::kNoKey;
  }
  return ReadRegistryString(file.data.get(), file.size, kMachineRoot, key_path,
                            name, buffer, capacity);
}

std::size_t ReadProfileEntry(const char *path, const char *section,
                             const char *key, const char *fallback,
                             char *buffer, std::size_t capacity) {
  FileBytes file;
  if (ReadWholeFile(path, &file) != FileRead::kRead) {
    return ReadProfileValue("", 0, section, key, fallback, buffer, capacity);
  }
  return ReadProfileValue(file.data.get(), file.size, section, key, fallback,
                          buffer, capacity);
}

bool WriteProfileEntry(const char *path, const char *section, const char *key,
                       const char *value) {
  // A symbolic link stays one: the file it names is written.
  struct stat link_status;
  if (lstat(path, &link_status) == 0 && S_ISLNK(link_status.st_mode)) {
    const std::unique_ptr<char, FreeDeleter> target(realpath(path, nullptr));
    return target != nullptr &&
           WriteProfileFile(target.get(), section, key, value);
  }
  return WriteProfileFile(path, section, key, value);
}

char PathSeparator() { return '/'; }

bool IsPathSeparator(char c) { return c == '/'; }

}  // namespace kyv
