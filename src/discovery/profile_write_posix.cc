#include "discovery/profile_write_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "discovery/file_posix.h"
#include "discovery/profile.h"
#include "discovery/rewrite_record.h"

namespace kyv {
namespace {

// A new configuration file gets these permissions, less the umask.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPrivateMode = S_IRUSR | S_IWUSR;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
// Names tried for a scratch file before the write is given up.
constexpr int kAttempts = 100;
// Scratch files are "<file>.kyv-<pid>-<n>" with a suffix: a replacement or
// copy being written, or a whole copy and the record of the change kept
// during a rewrite in place.
constexpr char kScratchInfix[] = ".kyv-";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr char kCopySuffix[] = ".copy";
constexpr char kRecordSuffix[] = ".record";
constexpr char kAccessAcl[] = "system.posix_acl_access";

// A file or folder without any write permission is read-only, for root as
// well, as a file with the read-only attribute is on Windows.
bool IsWritable(const char *path, mode_t mode) {
  return (mode & kAnyWriteBit) != 0 &&
         faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

const char *BaseNameOf(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

// "<target>.kyv-<pid>-<attempt><suffix>"; false when it does not fit.
bool ScratchName(const char *target, int attempt, const char *suffix,
                 char (&name)[PATH_MAX]) {
  const int length =
      std::snprintf(name, PATH_MAX, "%s%s%ld-%d%s", target, kScratchInfix,
                    static_cast<long>(getpid()), attempt, suffix);
  return length >= 0 && length < PATH_MAX;
}

// Creates a temporary file of a name not yet taken beside target; -1 on
// failure. *attempt is the number in its name.
int CreateTemporary(const char *target, mode_t mode,
                    char (&temporary)[PATH_MAX], int *attempt) {
  for (*attempt = 0; *attempt < kAttempts; ++*attempt) {
    if (!ScratchName(target, *attempt, kTemporarySuffix, temporary)) return -1;
    const int fd =
        open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Past the digits at p; null when there are none.
const char *AfterDigits(const char *p) {
  const char *digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  return p == digits ? nullptr : p;
}

// Whether name is "<base>.kyv-<digits>-<digits><suffix>".
bool IsScratchOf(const char *name, const char *base, const char *suffix) {
  const std::size_t base_length = std::strlen(base);
  const std::size_t infix_length = sizeof kScratchInfix - 1;
  if (std::strncmp(name, base, base_length) != 0 ||
      std::strncmp(name + base_length, kScratchInfix, infix_length) != 0) {
    return false;
  }
  const char *p = AfterDigits(name + base_length + infix_length);
  if (p == nullptr || *p != '-') return false;
  p = AfterDigits(p + 1);
  return p != nullptr && std::strcmp(p, suffix) == 0;
}

struct FileAt {
  int fd;
  off_t offset;
};

bool WriteAtOffset(void *context, const char *bytes, std::size_t size) {
  auto *at = static_cast<FileAt *>(context);
  while (size > 0) {
    const ssize_t put = pwrite(at->fd, bytes, size, at->offset);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
    at->offset += put;
  }
  return true;
}

// Makes renames and removals durable; a folder that cannot be synced
// changes nothing about the write having succeeded.
void SyncFolder(const char *folder) {
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

struct DirCloser {
  void operator()(DIR *d) const { closedir(d); }
};

// "<folder>/<name>" into path, which is left as it was when that does not
// fit.
bool JoinFolder(const char *folder, const char *name, char (&path)[PATH_MAX]) {
  const std::size_t folder_length = std::strlen(folder);
  const std::size_t name_length = std::strlen(name);
  if (folder_length + 1 + name_length >= PATH_MAX) return false;
  std::memcpy(path, folder, folder_length);
  path[folder_length] = '/';
  std::memcpy(path + folder_length + 1, name, name_length + 1);
  return true;
}

// The newest copy of this user's that an interrupted write left beside
// target, into copy; false when there is none.
bool FindLeftCopy(const char *folder, const char *target,
                  char (&copy)[PATH_MAX]) {
  copy[0] = '\0';
  const std::unique_ptr<DIR, DirCloser> dir(opendir(folder));
  if (dir == nullptr) return false;
  const char *base = BaseNameOf(target);
  struct timespec newest = {};
  while (const dirent *entry = readdir(dir.get())) {
    struct stat status;
    // Only a copy this user made is trusted to hold the file's content. One
    // of two links is still being made, and the file was not touched yet.
    if (!IsScratchOf(entry->d_name, base, kCopySuffix) ||
        fstatat(dirfd(dir.get()), entry->d_name, &status,
                AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
        status.st_uid != geteuid()) {
      continue;
    }
    const bool newer = copy[0] == '\0' ||
                       status.st_mtim.tv_sec > newest.tv_sec ||
                       (status.st_mtim.tv_sec == newest.tv_sec &&
                        status.st_mtim.tv_nsec > newest.tv_nsec);
    if (newer && JoinFolder(folder, entry->d_name, copy)) {
      newest = status.st_mtim;
    }
  }
  return copy[0] != '\0';
}

// Removes the temporary files beside target, and the copies and records of
// this user.
void RemoveLeftovers(const char *folder, const char *target) {
  const std::unique_ptr<DIR, DirCloser> dir(opendir(folder));
  if (dir == nullptr) return;
  const char *base = BaseNameOf(target);
  while (const dirent *entry = readdir(dir.get())) {
    struct stat status;
    const bool kept_by_a_rewrite =
        IsScratchOf(entry->d_name, base, kCopySuffix) ||
        IsScratchOf(entry->d_name, base, kRecordSuffix);
    const bool remove = IsScratchOf(entry->d_name, base, kTemporarySuffix) ||
                        (kept_by_a_rewrite &&
                         fstatat(dirfd(dir.get()), entry->d_name, &status,
                                 AT_SYMLINK_NOFOLLOW) == 0 &&
                         status.st_uid == geteuid());
    if (remove) unlinkat(dirfd(dir.get()), entry->d_name, 0);
  }
}

// Reads a scratch file of this user's left behind; never through a
// symbolic link.
FileRead ReadLeftFile(const char *path, FileBytes *file) {
  const Fd fd(open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    return errno == ENOENT ? FileRead::kMissing : FileRead::kFailed;
  }
  return ReadOpenFile(fd.get(), file) && file->status.st_nlink == 1 &&
                 file->status.st_uid == geteuid()
             ? FileRead::kRead
             : FileRead::kFailed;
}

// The record's name beside a copy's: the same but for its suffix.
bool RecordOfCopy(const char *copy, char (&record)[PATH_MAX]) {
  const std::size_t stem = std::strlen(copy) - (sizeof kCopySuffix - 1);
  const int length = std::snprintf(record, PATH_MAX, "%.*s%s",
                                   static_cast<int>(stem), copy, kRecordSuffix);
  return length >= 0 && length < PATH_MAX;
}

enum class LeftCopy { kNone, kStale, kInPart, kFailed };

// Looks for what a cut-short rewrite in place left beside target. kInPart,
// with the copy in *old, when file is still what that rewrite left of it;
// kStale when a copy is there but the file was changed since, or the copy
// lacks its record (the file is then kept as it is).
LeftCopy FindRewriteLeftInPart(const char *folder, const char *target,
                               const FileBytes &file, FileBytes *old) {
  char copy[PATH_MAX];
  char record_path[PATH_MAX];
  if (!FindLeftCopy(folder, target, copy)) return LeftCopy::kNone;
  if (ReadLeftFile(copy, old) != FileRead::kRead ||
      !RecordOfCopy(copy, record_path)) {
    return LeftCopy::kFailed;
  }
  FileBytes record_bytes;
  const FileRead read = ReadLeftFile(record_path, &record_bytes);
  if (read == FileRead::kFailed) return LeftCopy::kFailed;
  RewriteRecord record;
  const bool in_part =
      read == FileRead::kRead &&
      ReadRewriteRecord(record_bytes.data.get(), record_bytes.size, &record) &&
      IsLeftInPart(record, old->data.get(), old->size, file.data.get(),
                   file.size);
  return in_part ? LeftCopy::kInPart : LeftCopy::kStale;
}

// Gives the file open at fd the owner, group and mode of wanted; false
// when they are not all what wanted has.
bool TakeOwnerAndMode(int fd, const struct stat &wanted) {
  // The owner first: a change of owner clears the set-id bits.
  struct stat got;
  return fchown(fd, wanted.st_uid, wanted.st_gid) == 0 &&
         fchmod(fd, wanted.st_mode & kPermissionBits) == 0 &&
         fstat(fd, &got) == 0 && got.st_uid == wanted.st_uid &&
         got.st_gid == wanted.st_gid &&
         (got.st_mode & kPermissionBits) == (wanted.st_mode & kPermissionBits);
}

enum class Replace { kWritten, kCannotKeep, kFailed };

// Writes the new file made from [text, text + size) beside target, then
// renames it over target; keep is the status of the file replaced, null
// for a new file. The old file stays as it was until the rename.
Replace ReplaceAtomically(const char *target, const char *text,
                          std::size_t size, const struct stat *keep,
                          const char *section, const char *key,
                          const char *value) {
  char temporary[PATH_MAX];
  int attempt;
  int fd =
      CreateTemporary(target, keep != nullptr ? kPrivateMode : kNewFileMode,
                      temporary, &attempt);
  if (fd < 0) return Replace::kFailed;
  FileAt at = {fd, 0};
  const ByteSink sink = {WriteAtOffset, &at};
  bool ok = WriteProfileValue(text, size, section, key, value, sink);
  // After the write, which would clear the set-id bits again.
  if (ok && keep != nullptr && !TakeOwnerAndMode(fd, *keep)) {
    close(fd);
    unlink(temporary);
    return Replace::kCannotKeep;
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary, target) == 0;
  if (!ok) {
    unlink(temporary);
    return Replace::kFailed;
  }
  return Replace::kWritten;
}

// The copy of the old file and the record of the change, kept beside the
// file during a rewrite in place.
struct KeptPair {
  char copy[PATH_MAX];
  char record[PATH_MAX];
};

// Writes a temporary file beside target, filled by fill, and syncs it;
// -1 or the temporary's number, its name in temporary.
template <typename Fill>
int WriteTemporary(const char *target, char (&temporary)[PATH_MAX],
                   const Fill &fill) {
  int attempt;
  const int fd = CreateTemporary(target, kPrivateMode, temporary, &attempt);
  if (fd < 0) return -1;
  FileAt at = {fd, 0};
  bool ok = fill(&at) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(temporary);
    return -1;
  }
  return attempt;
}

// Links the two temporaries under a record's and a copy's name of one
// number; the record first, so that a copy found later always has its
// record. link, unlike rename, never takes the name of an older file.
bool LinkPair(const char *target, const char *record_temporary,
              const char *copy_temporary, int attempt, KeptPair *kept) {
  for (int n = attempt; n < attempt + kAttempts; ++n) {
    if (!ScratchName(target, n, kRecordSuffix, kept->record) ||
        !ScratchName(target, n, kCopySuffix, kept->copy)) {
      return false;
    }
    if (link(record_temporary, kept->record) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (link(copy_temporary, kept->copy) == 0) return true;
    const bool taken = errno == EEXIST;
    unlink(kept->record);
    if (!taken) return false;
  }
  return false;
}

// Puts a whole copy of [old, old + size) beside target with the record of
// the change about to be made; each is written as a temporary first, so
// that what is found later is always whole.
bool KeepCopy(const char *target, const char *folder, const char *old,
              std::size_t size, const char *section, const char *key,
              const char *value, KeptPair *kept) {
  char record_temporary[PATH_MAX];
  char copy_temporary[PATH_MAX];
  const int attempt = WriteTemporary(target, record_temporary, [&](FileAt *at) {
    return WriteRewriteRecord(old, size, section, key, value,
                              ByteSink{WriteAtOffset, at});
  });
  if (attempt < 0) return false;
  const bool copied = WriteTemporary(target, copy_temporary, [&](FileAt *at) {
                        return WriteAtOffset(at, old, size);
                      }) >= 0;
  const bool linked = copied && LinkPair(target, record_temporary,
                                         copy_temporary, attempt, kept);
  unlink(record_temporary);
  if (copied) unlink(copy_temporary);
  if (linked) SyncFolder(folder);
  return linked;
}

// Ends a write from the start of the file: cuts it where the write ended.
bool EndOverwrite(bool written, const FileAt &at) {
  return written && ftruncate(at.fd, at.offset) == 0 && fsync(at.fd) == 0;
}

// A write by a user who may not set them back clears the set-user-id bit,
// and the set-group-id bit of a group-executable file.
bool WouldLoseSetIdBits(mode_t mode) {
  const bool cleared =
      (mode & S_ISUID) != 0 || ((mode & S_ISGID) != 0 && (mode & S_IXGRP) != 0);
  return cleared && geteuid() != 0;
}

// Rewrites target in place, so its links, owner and group stay; a copy of
// old and the record of the change are put beside it first. put_back: the
// file is what a cut-short rewrite left, and old (its copy) goes back over
// it before, the earlier copy and record with it. On a failure the old
// content is put back, and the copy and record stay only when that failed
// too.
bool RewriteInPlace(const char *target, const char *folder,
                    const FileBytes &old, const struct stat &locked,
                    const char *section, const char *key, const char *value,
                    bool put_back) {
  if (WouldLoseSetIdBits(locked.st_mode)) return false;
  const Fd fd(open(target, O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat opened;
  if (fd.get() < 0 || fstat(fd.get(), &opened) != 0 ||
      opened.st_dev != locked.st_dev || opened.st_ino != locked.st_ino) {
    return false;
  }
  FileAt at = {fd.get(), 0};
  if (put_back) {
    if (!EndOverwrite(WriteAtOffset(&at, old.data.get(), old.size), at)) {
      return false;
    }
    RemoveLeftovers(folder, target);
    SyncFolder(folder);
  }
  KeptPair kept;
  if (!KeepCopy(target, folder, old.data.get(), old.size, section, key, value,
                &kept)) {
    return false;
  }
  at.offset = 0;
  const ByteSink sink = {WriteAtOffset, &at};
  if (EndOverwrite(WriteProfileValue(old.data.get(), old.size, section, key,
                                     value, sink),
                   at)) {
    return true;
  }
  at.offset = 0;
  if (EndOverwrite(WriteAtOffset(&at, old.data.get(), old.size), at)) {
    unlink(kept.copy);
    unlink(kept.record);
  }
  return false;
}

bool WriteExisting(const char *target, const char *folder, const char *section,
                   const char *key, const char *value) {
  const Fd fd(open(target, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return false;
  FileBytes file;
  if (!ReadOpenFile(fd.get(), &file) ||
      !IsWritable(target, file.status.st_mode)) {
    return false;
  }
  // A copy left by a crash holds the file as it was before that write, as
  // long as the file is still what the write left. A file changed since
  // is kept, and the copy goes at once, never to be taken for it later.
  FileBytes kept;
  const LeftCopy left = FindRewriteLeftInPart(folder, target, file, &kept);
  if (left == LeftCopy::kFailed) return false;
  if (left == LeftCopy::kStale) {
    RemoveLeftovers(folder, target);
    SyncFolder(folder);
  }
  const bool from_copy = left == LeftCopy::kInPart;
  const FileBytes &old = from_copy ? kept : file;

  // A new file could carry neither an access list nor the other links.
  const bool replaceable = file.status.st_nlink == 1 &&
                           fgetxattr(fd.get(), kAccessAcl, nullptr, 0) < 0;
  const Replace done =
      replaceable ? ReplaceAtomically(target, old.data.get(), old.size,
                                      &file.status, section, key, value)
                  : Replace::kCannotKeep;
  if (done == Replace::kFailed) return false;
  if (done == Replace::kCannotKeep &&
      !RewriteInPlace(target, folder, old, file.status, section, key, value,
                      from_copy)) {
    return false;
  }
  RemoveLeftovers(folder, target);
  SyncFolder(folder);
  return true;
}

}  // namespace

bool WriteProfileFile(const char *target, const char *section, const char *key,
                      const char *value) {
  char folder[PATH_MAX];
  struct stat folder_status;
  if (!FolderOf(target, folder) || stat(folder, &folder_status) != 0 ||
      !IsWritable(folder, folder_status.st_mode)) {
    return false;
  }
  const Fd lock(LockFolder(folder, FolderLock::kExclusive));
  if (lock.get() < 0) return false;
  struct stat status;
  if (stat(target, &status) == 0 || errno != ENOENT) {
    return WriteExisting(target, folder, section, key, value);
  }
  if (ReplaceAtomically(target, "", 0, nullptr, section, key, value) !=
      Replace::kWritten) {
    return false;
  }
  SyncFolder(folder);
  return true;
}

}  // namespace kyv
