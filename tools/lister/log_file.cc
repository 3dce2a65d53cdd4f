/*
 * Reads a log from a file or standard input and, when the bytes run out, tells the caller whether
 * that is the end. Read() counts the bytes in done_, and AtEnd() weighs that count against the
 * file's present size. Without a stop flag it looks once for a change; with one it waits until the
 * file grows, is begun anew or the flag is set.
 */
#include "lister/log_file.h"

#include <cerrno>
#include <cstring>

namespace kyv_lister {

LogFile::~LogFile() { Close(); }

void LogFile::Close() {
  if (file_ != nullptr && !standard_input_) std::fclose(file_);
  file_ = nullptr;
}

OpenResult LogFile::Open(const std::string &path, std::string *reason) {
  // Comes before standard_input_ is set anew, since Close() needs the old value to leave stdin
  // open.
  Close();
  path_ = path;
  done_ = 0;
  facts_ = FileFacts{};
  standard_input_ = path == kStandardInput;
  if (standard_input_) {
    file_ = stdin;
    return OpenResult::kOpened;
  }
  const FileFacts facts = LookUpPath(path, reason);
  switch (facts.kind) {
    case FileKind::kMissing:
      *reason = "no such file";
      return OpenResult::kMissing;
    case FileKind::kError:
      return OpenResult::kUnreadable;
    case FileKind::kDirectory:
      *reason = "is a directory";
      return OpenResult::kDirectory;
    case FileKind::kRegular:
    case FileKind::kOther:
      break;
  }
  bool missing = false;
  file_ = OpenForReading(path, reason, &missing);
  if (file_ == nullptr) {
    return missing ? OpenResult::kMissing : OpenResult::kUnreadable;
  }
  // The open file itself: the path may have been replaced in between.
  facts_ = LookUpOpenFile(file_);
  return OpenResult::kOpened;
}

bool LogFile::Read(char *buffer, std::size_t size, std::size_t *count) {
  if (stop_ != nullptr) {
    // Stopped: the log ends here, however much more there is to read.
    if (*stop_ != 0) {
      *count = 0;
      return true;
    }
    // A followed file may have grown after a read that found its end.
    ForgetEndOfFile(file_);
  }
  // fread need not set errno, so a stale value must not pass for the cause.
  errno = 0;
  *count = std::fread(buffer, 1, size, file_);
  if (*count < size && std::ferror(file_)) {
    const int error = errno;
    read_error_ = error != 0 ? std::strerror(error) : "read error";
    return false;
  }
  done_ += *count;
  if (on_progress_) on_progress_(done_);
  return true;
}

std::string LogFile::Change() {
  if (standard_input_ || facts_.kind != FileKind::kRegular) return {};
  const FileFacts now = LookUpOpenFile(file_);
  // With 5000 bytes read and a size of 1200 now, the log was cut.
  if (now.kind == FileKind::kRegular && now.size < done_) {
    return "shrank while it was read (truncated or rewritten)";
  }
  std::string reason;
  const FileFacts named = LookUpPath(path_, &reason);
  if (named.kind == FileKind::kMissing) {
    return "was removed or renamed while it was read";
  }
  // A failed look-up proves nothing, so it does not count as a replacement.
  if (named.kind != FileKind::kError && !SameFile(named, facts_)) {
    return "was replaced by another file while it was read";
  }
  return {};
}

bool LogFile::Reopen() {
  std::string reason;
  bool missing = false;
  // The new file is opened before the old one is closed, so a failure leaves the old one readable.
  std::FILE *file = OpenForReading(path_, &reason, &missing);
  if (file == nullptr) return false;
  Close();
  file_ = file;
  facts_ = LookUpOpenFile(file_);
  done_ = 0;
  return true;
}

SourceEnd LogFile::AtEnd() {
  if (stop_ == nullptr) {
    change_ = Change();
    return change_.empty() ? SourceEnd::kEnd : SourceEnd::kChanged;
  }
  return WaitForChange();
}

SourceEnd LogFile::WaitForChange() {
  for (;;) {
    if (*stop_ != 0 || standard_input_) return SourceEnd::kEnd;
    const FileFacts now = LookUpOpenFile(file_);
    // Growth is checked first: a log renamed at 5200 bytes with 5000 read still gives its last 200
    // before the new file is opened.
    if (now.size > done_) return SourceEnd::kGrown;
    change_ = Change();
    // A log renamed away and not yet made anew is still read until then.
    if (!change_.empty() && Reopen()) return SourceEnd::kRestarted;
    PauseBeforeLookingAgain();
  }
}

}  // namespace kyv_lister
