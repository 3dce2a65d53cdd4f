// The stand-ins where there is no Windows: the registry is a text file in
// the registry editor's export format, found through KYV_REGISTRY_FILE; the
// profile functions read and write the INI file itself, reads and writes
// taking turns under the lock of its folder.
#include <limits.h>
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
using HeldPath = std::unique_ptr<char, FreeDeleter>;

// The file that path names: a symbolic link's target (held in *target),
// else path itself; null when a link's target cannot be told.
const char *FileNamedBy(const char *path, HeldPath *target) {
  struct stat link_status;
  if (lstat(path, &link_status) != 0 || !S_ISLNK(link_status.st_mode)) {
    return path;
  }
  target->reset(realpath(path, nullptr));
  return target->get();
}

// Reads the file at path whole under a shared lock of its folder, so that
// no write of this library (profile_write_posix.h) is halfway through it.
// Where the folder cannot be locked (one this user may not list), the file
// is read without the lock: the search still finds what it can.
FileRead ReadUnderFolderLock(const char *path, FileBytes *file) {
  char folder[PATH_MAX];
  const Fd lock(FolderOf(path, folder) ? LockFolder(folder, FolderLock::kShared)
                                       : -1);
  return ReadWholeFile(path, file);
}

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
  // A symbolic link is read where it points, under the lock of the folder
  // that a write takes.
  HeldPath target;
  const char *file_path = FileNamedBy(path, &target);
  FileBytes file;
  if (file_path == nullptr ||
      ReadUnderFolderLock(file_path, &file) != FileRead::kRead) {
    return ReadProfileValue("", 0, section, key, fallback, buffer, capacity);
  }
  return ReadProfileValue(file.data.get(), file.size, section, key, fallback,
                          buffer, capacity);
}

bool WriteProfileEntry(const char *path, const char *section, const char *key,
                       const char *value) {
  // A symbolic link stays one: the file it names is written.
  HeldPath target;
  const char *file_path = FileNamedBy(path, &target);
  return file_path != nullptr &&
         WriteProfileFile(file_path, section, key, value);
}

char PathSeparator() { return '/'; }

bool IsPathSeparator(char c) { return c == '/'; }

}  // namespace kyv
