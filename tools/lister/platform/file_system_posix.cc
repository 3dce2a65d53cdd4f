#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "lister/platform/file_system.h"

namespace kyv_lister {
namespace {

constexpr long kPauseNanoseconds = 100 * 1000 * 1000;
// Names tried for the new file before the write gives up.
constexpr int kNewFileTries = 100;
// A file made nameless in a folder (Linux); elsewhere a name is made, then
// removed at once.
#ifdef O_TMPFILE
constexpr int kNamelessFile = O_TMPFILE;
#else
constexpr int kNamelessFile = 0;
#endif

FileFacts FactsOf(const struct stat &st) {
  FileFacts facts;
  facts.kind = S_ISREG(st.st_mode)   ? FileKind::kRegular
               : S_ISDIR(st.st_mode) ? FileKind::kDirectory
                                     : FileKind::kOther;
  facts.volume = uint64_t(st.st_dev);
  facts.index = uint64_t(st.st_ino);
  facts.size = st.st_size > 0 ? std::uintmax_t(st.st_size) : 0;
  facts.owner = uint64_t(st.st_uid);
  facts.modified = int64_t(st.st_mtime);
  return facts;
}

// The folder part of path, with its last slash; empty for a bare name.
std::string FolderOf(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Creates a new file beside path, with a name that only this process
// makes and that no existing file has: "folder/.quenrix-sessions.PID.N.tmp",
// short, so that it fits wherever path's own name does. The descriptor, or
// -1 with errno set.
int CreateBeside(const std::string &path, std::string *temporary) {
  const std::string folder = FolderOf(path);
  for (int n = 0; n < kNewFileTries; ++n) {
    *temporary = folder + ".quenrix-sessions." + std::to_string(getpid()) +
                 "." + std::to_string(n) + ".tmp";
    const int fd =
        open(temporary->c_str(),
             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A regular file replaced keeps its permissions (not its owner: only root
// could give it); anything else leaves the new file as the umask makes it.
void KeepMode(const std::string &path, int fd) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    fchmod(fd, st.st_mode & 0777);
  }
}

bool WriteAll(int fd, std::string_view text) {
  const char *p = text.data();
  std::size_t left = text.size();
  while (left != 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    left -= std::size_t(n);
  }
  return true;
}

// The rename reaches the disk with the folder; a folder that cannot be
// synced (some file systems refuse) leaves the rename as the system keeps
// it, which is no failure of the write.
void SyncFolder(const std::string &folder) {
  const int fd =
      open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

FileFacts LookUpPath(const std::string &path, std::string *reason) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return FactsOf(st);
  FileFacts facts;
  if (errno == ENOENT || errno == ENOTDIR) {
    facts.kind = FileKind::kMissing;
  } else {
    *reason = std::strerror(errno);
  }
  return facts;
}

bool IsSymlink(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

FileFacts LookUpOpenFile(std::FILE *file) {
  struct stat st;
  if (fstat(fileno(file), &st) == 0) return FactsOf(st);
  return FileFacts{};
}

std::FILE *OpenForReading(const std::string &path, std::string *reason,
                          bool *missing) {
  errno = 0;
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    const int error = errno;
    *reason = error != 0 ? std::strerror(error) : "cannot open";
    *missing = error == ENOENT;
  }
  return file;
}

HoldResult HoldFile(const std::string &path, HoldMode mode, HeldFile *file,
                    std::string *reason) {
  *file = HeldFile{};
  // A device is not even opened where it can be told beforehand (an open
  // can start one); what the open gets is checked again.
  struct stat before;
  if (lstat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    if (S_ISLNK(before.st_mode)) return HoldResult::kLink;
    file->facts = FactsOf(before);
    return mode == HoldMode::kCreate ? HoldResult::kExists
                                     : HoldResult::kNotRegular;
  }
  int flags = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  flags |= mode == HoldMode::kRead ? O_RDONLY : O_RDWR;
  if (mode == HoldMode::kCreate) flags |= O_CREAT | O_EXCL;
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) {
    switch (errno) {
      case ENOENT:
      case ENOTDIR:
        return HoldResult::kMissing;
      case EEXIST:
        return HoldResult::kExists;
      case ELOOP:
      case EMLINK:  // what some systems give for O_NOFOLLOW
        return HoldResult::kLink;
      case EISDIR:
        file->facts.kind = FileKind::kDirectory;
        return HoldResult::kNotRegular;
      case ENAMETOOLONG:
        return HoldResult::kNameTooLong;
      default:
        *reason = std::strerror(errno);
        return HoldResult::kFailed;
    }
  }
  // A handle below 3 would be taken for a standard stream by whoever gets
  // it later (SQLite refuses one).
  if (fd <= STDERR_FILENO) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    close(fd);
    if (high < 0) {
      *reason = std::strerror(error);
      return HoldResult::kFailed;
    }
    fd = high;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *reason = std::strerror(errno);
    close(fd);
    return HoldResult::kFailed;
  }
  file->facts = FactsOf(st);
  if (file->facts.kind != FileKind::kRegular) {
    close(fd);
    return HoldResult::kNotRegular;
  }
  // Reads and writes of the file itself wait as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file->handle = fd;
  return HoldResult::kHeld;
}

bool ReadHeld(const HeldFile &file, std::uint64_t offset, char *buffer,
              std::size_t size, std::size_t *count) {
  *count = 0;
  while (*count < size) {
    const ssize_t got = pread(int(file.handle), buffer + *count, size - *count,
                              off_t(offset + *count));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    *count += std::size_t(got);
  }
  return true;
}

void ReleaseHeld(HeldFile *file) {
  if (file->handle >= 0) close(int(file->handle));
  file->handle = -1;
}

bool WriteHeld(const HeldFile &file, std::uint64_t offset, const char *bytes,
               std::size_t size, std::string *reason) {
  // A file past the size limit fails its write (EFBIG) instead of killing
  // the run.
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &before);
  std::size_t done = 0;
  int error = 0;
  while (done < size) {
    const ssize_t n = pwrite(int(file.handle), bytes + done, size - done,
                             off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n == 0 ? EIO : errno;
      break;
    }
    done += std::size_t(n);
  }
  sigaction(SIGXFSZ, &before, nullptr);
  if (error != 0) *reason = std::strerror(error);
  return error == 0;
}

std::string TemporaryFolder() {
  const char *folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

bool MakeTemporaryFile(HeldFile *file, std::string *reason) {
  *file = HeldFile{};
  const std::string folder = TemporaryFolder();
  int fd = -1;
  if (kNamelessFile != 0) {
    fd =
        open(folder.c_str(), kNamelessFile | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  }
  // A file system without nameless files: a name only this process makes,
  // removed as soon as the file is open.
  for (int n = 0; fd < 0 && n < kNewFileTries; ++n) {
    const std::string name = folder + "/quenrix-sessions." +
                             std::to_string(getpid()) + "." +
                             std::to_string(n) + ".held";
    fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
              0600);
    if (fd >= 0) {
      if (unlink(name.c_str()) != 0) {
        const int error = errno;
        close(fd);
        *reason = std::strerror(error);
        return false;
      }
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  file->handle = fd;
  return true;
}

bool FolderWritable(const std::string &path) {
  const std::string folder = FolderOf(path);
  return access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

std::string SystemErrorText(int error) { return std::strerror(error); }

bool ReplaceFileWhole(const std::string &path, std::string_view text,
                      std::string *reason) {
  // A file over the size limit fails its write (EFBIG) instead of killing
  // the run before it can remove the new file.
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &before);
  std::string temporary;
  const int fd = CreateBeside(path, &temporary);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    KeepMode(path, fd);
    if (!WriteAll(fd, text) || fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) {
      error = errno;
    }
    if (error != 0) unlink(temporary.c_str());
  }
  sigaction(SIGXFSZ, &before, nullptr);
  if (error != 0) {
    *reason = std::strerror(error);
    return false;
  }
  SyncFolder(FolderOf(path));
  return true;
}

void ForgetEndOfFile(std::FILE *file) { std::clearerr(file); }

void PauseBeforeLookingAgain() {
  const struct timespec pause = {0, kPauseNanoseconds};
  nanosleep(&pause, nullptr);
}

StreamRead ReadSome(std::FILE *file, char *buffer, std::size_t size,
                    std::size_t *count, std::string *reason) {
  *count = 0;
  const ssize_t got = read(fileno(file), buffer, size);
  if (got > 0) {
    *count = std::size_t(got);
    return StreamRead::kBytes;
  }
  if (got == 0) return StreamRead::kEnd;
  if (errno == EINTR || errno == EAGAIN) return StreamRead::kInterrupted;
  *reason = std::strerror(errno);
  return StreamRead::kError;
}

bool StreamReady(std::FILE *file, bool wait) {
  struct pollfd fd = {fileno(file), POLLIN, 0};
  const int timeout = wait ? int(kPauseNanoseconds / 1000000) : 0;
  return poll(&fd, 1, timeout) > 0;
}

bool SeekTo(std::FILE *file, std::uint64_t offset) {
  return offset <= uint64_t(std::numeric_limits<off_t>::max()) &&
         fseeko(file, off_t(offset), SEEK_SET) == 0;
}

bool ReadAt(std::FILE *file, std::uint64_t offset, char *buffer,
            std::size_t size, std::size_t *count) {
  const ssize_t got = pread(fileno(file), buffer, size, off_t(offset));
  if (got < 0) return false;
  *count = std::size_t(got);
  return true;
}

}  // namespace kyv_lister
