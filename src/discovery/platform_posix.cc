// The stand-ins where there is no Windows: the registry is a text file in
// the registry editor's export format, found through KYV_REGISTRY_FILE; the
// profile functions read and write the INI file itself, and a write
// replaces the file atomically so that a crash or a full disk never leaves
// a half-written configuration behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "discovery/platform.h"
#include "discovery/profile.h"
#include "discovery/regfile.h"

namespace kyv {
namespace {

constexpr char kRegistryFileVariable[] = "KYV_REGISTRY_FILE";
constexpr char kDefaultRegistryFile[] = "/etc/kyv/registry.reg";
constexpr char kMachineRoot[] = "HKEY_LOCAL_MACHINE";
// A new configuration file gets these permissions, less the umask.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPrivateMode = S_IRUSR | S_IWUSR;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
// Names tried for the temporary file before the write is given up.
constexpr int kTemporaryNameAttempts = 100;

enum class FileRead { kRead, kMissing, kFailed };

struct FileBytes {
  std::unique_ptr<char[]> data;  // never null once read, even when empty
  std::size_t size = 0;
  struct stat status = {};
};

bool ReadAll(int fd, FileBytes *file) {
  if (file->status.st_size < 0) return false;
  const auto expected = static_cast<std::size_t>(file->status.st_size);
  file->data.reset(new (std::nothrow) char[expected + 1]);
  if (file->data == nullptr) return false;
  // A file that shrinks meanwhile is taken as far as it goes.
  std::size_t size = 0;
  while (size < expected) {
    const ssize_t got = read(fd, file->data.get() + size, expected - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  file->size = size;
  return true;
}

// Reads the regular file at path whole. Opened without blocking, so that a
// FIFO in its place is refused rather than waited on.
FileRead ReadWholeFile(const char *path, FileBytes *file) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileRead::kMissing : FileRead::kFailed;
  const bool read_whole = fstat(fd, &file->status) == 0 &&
                          S_ISREG(file->status.st_mode) && ReadAll(fd, file);
  close(fd);
  return read_whole ? FileRead::kRead : FileRead::kFailed;
}

// A file or folder without any write permission is read-only, for root as
// well, as a file with the read-only attribute is on Windows.
bool IsWritable(const char *path, mode_t mode) {
  return (mode & kAnyWriteBit) != 0 &&
         faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

// The folder of path: everything before its last "/", "." when it has none.
bool FolderOf(const char *path, char (&folder)[PATH_MAX]) {
  const char *slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::strcpy(folder, ".");
    return true;
  }
  const std::size_t length =
      slash == path ? 1 : static_cast<std::size_t>(slash - path);
  if (length >= PATH_MAX) return false;
  std::memcpy(folder, path, length);
  folder[length] = '\0';
  return true;
}

// Creates a file of a name not yet taken beside target; -1 on failure.
int CreateTemporary(const char *target, mode_t mode,
                    char (&temporary)[PATH_MAX]) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const int length =
        std::snprintf(temporary, PATH_MAX, "%s.%ld-%d.tmp", target,
                      static_cast<long>(getpid()), attempt);
    if (length < 0 || length >= PATH_MAX) return -1;
    const int fd =
        open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteToFd(void *context, const char *bytes, std::size_t size) {
  const int fd = *static_cast<const int *>(context);
  while (size > 0) {
    const ssize_t put = write(fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// Makes the rename itself durable; a folder that cannot be synced changes
// nothing about the write having succeeded.
void SyncFolder(const char *folder) {
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

struct FreeDeleter {
  void operator()(char *p) const { std::free(p); }
};

// Writes the new file beside target, then renames it over target. The old
// file stays as it was until the rename.
bool ReplaceProfile(const char *target, const char *section, const char *key,
                    const char *value) {
  FileBytes old;
  const FileRead read = ReadWholeFile(target, &old);
  if (read == FileRead::kFailed) return false;
  const bool exists = read == FileRead::kRead;
  if (exists && !IsWritable(target, old.status.st_mode)) return false;
  char folder[PATH_MAX];
  struct stat folder_status;
  if (!FolderOf(target, folder) || stat(folder, &folder_status) != 0 ||
      !IsWritable(folder, folder_status.st_mode)) {
    return false;
  }
  char temporary[PATH_MAX];
  int fd =
      CreateTemporary(target, exists ? kPrivateMode : kNewFileMode, temporary);
  if (fd < 0) return false;
  bool ok = true;
  if (exists) {
    // Only root may give the file back to its owner; the mode is kept
    // always.
    static_cast<void>(fchown(fd, old.status.st_uid, old.status.st_gid) == 0);
    ok = fchmod(fd, old.status.st_mode & kPermissionBits) == 0;
  }
  const ByteSink sink = {WriteToFd, &fd};
  ok =
      ok && WriteProfileValue(exists ? old.data.get() : "",
                              exists ? old.size : 0, section, key, value, sink);
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary, target) == 0;
  if (!ok) {
    unlink(temporary);
    return false;
  }
  SyncFolder(folder);
  return true;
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
  FileBytes file;
  if (ReadWholeFile(path, &file) != FileRead::kRead) {
    return ReadProfileValue("", 0, section, key, fallback, buffer, capacity);
  }
  return ReadProfileValue(file.data.get(), file.size, section, key, fallback,
                          buffer, capacity);
}

bool WriteProfileEntry(const char *path, const char *section, const char *key,
                       const char *value) {
  // A symbolic link stays one: the file it names is replaced.
  struct stat link_status;
  if (lstat(path, &link_status) == 0 && S_ISLNK(link_status.st_mode)) {
    const std::unique_ptr<char, FreeDeleter> target(realpath(path, nullptr));
    return target != nullptr &&
           ReplaceProfile(target.get(), section, key, value);
  }
  return ReplaceProfile(path, section, key, value);
}

}  // namespace kyv
