/*
 * Looks up, opens and waits for files through POSIX and C calls. Path and open-stream look-ups
 * both go through FactsOf, so their volume and index can be compared to tell whether they are one
 * file.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "lister/file_system.h"

namespace kyv_lister {
namespace {

constexpr long kPauseNanoseconds = 100 * 1000 * 1000;

FileFacts FactsOf(const struct stat &st) {
  FileFacts facts;
  facts.kind = S_ISREG(st.st_mode)   ? FileKind::kRegular
               : S_ISDIR(st.st_mode) ? FileKind::kDirectory
                                     : FileKind::kOther;
  facts.volume = uint64_t(st.st_dev);
  facts.index = uint64_t(st.st_ino);
  facts.size = st.st_size > 0 ? std::uintmax_t(st.st_size) : 0;
  return facts;
}

}  // namespace

FileFacts LookUpPath(const std::string &path, std::string *reason) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return FactsOf(st);
  FileFacts facts;
  // ENOTDIR means a parent in the path is not a directory, so nothing can exist there; *reason
  // stays untouched.
  if (errno == ENOENT || errno == ENOTDIR) {
    facts.kind = FileKind::kMissing;
  } else {
    *reason = std::strerror(errno);
  }
  return facts;
}

FileFacts LookUpOpenFile(std::FILE *file) {
  struct stat st;
  if (fstat(fileno(file), &st) == 0) return FactsOf(st);
  return FileFacts{};
}

std::FILE *OpenForReading(const std::string &path, std::string *reason,
                          bool *missing) {
  // C does not require fopen to set errno, so a stale value must not pass for the reason.
  errno = 0;
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    // Saved first, since strerror may change errno before *missing is set.
    const int error = errno;
    *reason = error != 0 ? std::strerror(error) : "cannot open";
    *missing = error == ENOENT;
  }
  return file;
}

std::FILE *OpenForWriting(const std::string &path, std::string *reason) {
  errno = 0;
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *reason = errno != 0 ? std::strerror(errno) : "cannot open";
  }
  return file;
}

// The end-of-file mark sticks: until it is cleared, reads may report the end though the file has
// grown.
void ForgetEndOfFile(std::FILE *file) { std::clearerr(file); }

void PauseBeforeLookingAgain() {
  const struct timespec pause = {0, kPauseNanoseconds};
  nanosleep(&pause, nullptr);
}

}  // namespace kyv_lister
