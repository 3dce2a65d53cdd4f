#include "discovery/file_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace kyv {

bool ReadOpenFile(int fd, FileBytes *file) {
  if (fstat(fd, &file->status) != 0 || !S_ISREG(file->status.st_mode) ||
      file->status.st_size < 0 || file->status.st_size > kMaxFileSize) {
    return false;
  }
  const auto expected = static_cast<std::size_t>(file->status.st_size);
  file->data.reset(new (std::nothrow) char[expected + 1]);
  if (file->data == nullptr) return false;
  // A file that shrinks meanwhile is taken as far as it goes.
  std::size_t size = 0;
  while (size < expected) {
    const ssize_t got = pread(fd, file->data.get() + size, expected - size,
                              static_cast<off_t>(size));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  file->size = size;
  return true;
}

FileRead ReadWholeFile(const char *path, FileBytes *file) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileRead::kMissing : FileRead::kFailed;
  const bool read = ReadOpenFile(fd, file);
  close(fd);
  return read ? FileRead::kRead : FileRead::kFailed;
}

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

Fd::~Fd() {
  if (fd_ >= 0) close(fd_);
}

int LockFolder(const char *folder, FolderLock kind) {
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (flock(fd, kind == FolderLock::kShared ? LOCK_SH : LOCK_EX) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace kyv
