// What the stand-ins' reads and writes of small files share: a file read
// whole, a descriptor closed when it goes out of scope, and the lock on the
// folder that holds a file.
#ifndef KYV_DISCOVERY_FILE_POSIX_H
#define KYV_DISCOVERY_FILE_POSIX_H

#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>

namespace kyv {

// A larger registry or configuration file is not read: each is held in
// memory whole, and a real one is a few KB.
inline constexpr off_t kMaxFileSize = off_t{1} << 20;

enum class FileRead { kRead, kMissing, kFailed };

struct FileBytes {
  std::unique_ptr<char[]> data;  // never null once read, even when empty
  std::size_t size = 0;
  struct stat status = {};
};

// Reads the regular file open at fd whole, unless it is over the limit.
bool ReadOpenFile(int fd, FileBytes *file);

// Reads the regular file at path whole. Opened without blocking, so that a
// FIFO in the file's place is refused rather than waited on.
FileRead ReadWholeFile(const char *path, FileBytes *file);

// The folder of path: everything before its last "/", "." when it has none.
// False when it does not fit.
bool FolderOf(const char *path, char (&folder)[PATH_MAX]);

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Whether a lock shuts every other out (a write) or only the writers (a
// read).
enum class FolderLock { kShared, kExclusive };

// Locks the folder that holds the file, so that no write of this library
// runs there meanwhile, nor, with kExclusive, a read; -1 when it cannot be
// opened or locked. Waits for the lock. The folder, unlike the file, keeps
// its inode when the file is replaced, and its scratch files are covered
// too. Closing the descriptor unlocks it.
int LockFolder(const char *folder, FolderLock kind);

}  // namespace kyv

#endif
