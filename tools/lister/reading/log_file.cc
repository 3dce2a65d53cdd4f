#include "lister/reading/log_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kyv_lister {
namespace {

// How many of a followed file's bytes are kept to tell whether it was
// written anew from its start: its first ones, and the last ones read.
constexpr std::size_t kKeptBytes = 4096;

}  // namespace

LogFile::~LogFile() { Close(); }

void LogFile::Close() {
  if (file_ != nullptr && !standard_input_) std::fclose(file_);
  file_ = nullptr;
}

OpenResult LogFile::Open(const std::string &path, std::string *reason) {
  Close();
  path_ = path;
  done_ = 0;
  facts_ = FileFacts{};
  stream_end_ = false;
  rewritten_ = false;
  prefix_.clear();
  last_.clear();
  compression_ = Compression::kNone;
  decoded_.reset();
  standard_input_ = path == kStandardInput;
  if (standard_input_) {
    file_ = stdin;
    stream_ = LookUpOpenFile(stdin).kind != FileKind::kRegular;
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
  stream_ = facts_.kind != FileKind::kRegular;
  return OpenResult::kOpened;
}

bool LogFile::StartAt(std::uint64_t offset) {
  // A compressed log's text cannot be entered midway.
  if (decoded_ != nullptr || stream_ || file_ == nullptr ||
      !SeekTo(file_, offset)) {
    return false;
  }
  done_ = offset;
  return true;
}

bool LogFile::ReadBytesAt(std::uint64_t offset, char *buffer, std::size_t size,
                          std::size_t *count) {
  *count = 0;
  return file_ != nullptr && !stream_ &&
         ReadAt(file_, offset, buffer, size, count);
}

bool LogFile::Recognise(std::string *reason) {
  compression_ = Compression::kNone;
  decoded_.reset();
  const bool follow = stop_ != nullptr;
  const bool in_place = !standard_input_ && !stream_;
  if (follow && !in_place) return true;
  char first[kMagicBytes];
  std::size_t got = 0;
  if (in_place) {
    // A file is looked at where it lies, without reading on. A read error
    // here shows again on the first read.
    if (!ReadAt(file_, 0, first, sizeof first, &got)) got = 0;
  } else if (!ReadRaw(first, sizeof first, &got)) {
    *reason = read_error_;
    return false;
  }
  const std::string_view head(first, got);
  compression_ = CompressionOf(head);
  if (follow || (in_place && compression_ == Compression::kNone)) return true;
  std::unique_ptr<Decoder> decoder = MakeDecoder(compression_);
  if (compression_ != Compression::kNone && decoder == nullptr) {
    *reason = std::string("it is ") + CompressionName(compression_) +
              "-compressed, and this lister was built without " +
              LibraryOf(compression_);
    return false;
  }
  decoded_ = std::make_unique<CompressedSource>(
      compression_, std::move(decoder), in_place ? std::string_view() : head,
      [this](char *buffer, std::size_t size, std::size_t *count) {
        return ReadRaw(buffer, size, count);
      });
  return true;
}

bool LogFile::ReadRaw(char *buffer, std::size_t size, std::size_t *count) {
  errno = 0;
  *count = std::fread(buffer, 1, size, file_);
  if (*count < size && std::ferror(file_)) {
    const int error = errno;
    read_error_ = error != 0 ? std::strerror(error) : "read error";
    return false;
  }
  return true;
}

bool LogFile::ReadDecoded(char *buffer, std::size_t size, std::size_t *count) {
  if (!decoded_->Read(buffer, size, count)) return false;
  done_ = decoded_->raw_read();
  if (on_progress_) on_progress_(done_);
  return true;
}

bool LogFile::Read(char *buffer, std::size_t size, std::size_t *count) {
  *count = 0;
  if (decoded_ != nullptr) return ReadDecoded(buffer, size, count);
  if (stop_ != nullptr) {
    // Stopped: the log ends here, however much more there is to read.
    if (*stop_ != 0 || rewritten_) return true;
    if (stream_) return ReadStream(buffer, size, count);
    // A followed file may have grown after a read that found its end.
    ForgetEndOfFile(file_);
  }
  errno = 0;
  *count = std::fread(buffer, 1, size, file_);
  if (*count < size && std::ferror(file_)) {
    const int error = errno;
    read_error_ = error != 0 ? std::strerror(error) : "read error";
    return false;
  }
  if (stop_ != nullptr && *count != 0) {
    if (done_ < kKeptBytes) {
      prefix_.append(buffer, std::min(*count, std::size_t(kKeptBytes - done_)));
    } else if (Rewritten()) {
      // These bytes may be the new file's: never glue them to the old.
      rewritten_ = true;
      *count = 0;
      return true;
    }
    KeepLast(buffer, *count);
  }
  done_ += *count;
  if (on_progress_) on_progress_(done_);
  return true;
}

// Gives what the stream has now, and no more bytes for now when it has
// none, so that the walk lists each session once its end line is there.
bool LogFile::ReadStream(char *buffer, std::size_t size, std::size_t *count) {
  if (stream_end_ || !StreamReady(file_, false)) return true;
  switch (ReadSome(file_, buffer, size, count, &read_error_)) {
    case StreamRead::kBytes:
      break;
    case StreamRead::kEnd:
      stream_end_ = true;
      return true;
    case StreamRead::kInterrupted:
      return true;
    case StreamRead::kError:
      return false;
  }
  done_ += *count;
  if (on_progress_) on_progress_(done_);
  return true;
}

void LogFile::KeepLast(const char *bytes, std::size_t count) {
  if (count >= kKeptBytes) {
    last_.assign(bytes + (count - kKeptBytes), kKeptBytes);
    return;
  }
  if (last_.size() + count > kKeptBytes) {
    last_.erase(0, last_.size() + count - kKeptBytes);
  }
  last_.append(bytes, count);
}

bool LogFile::Differs(std::uint64_t offset, const std::string &kept) {
  if (kept.empty()) return false;
  char now[kKeptBytes];
  std::size_t got = 0;
  return ReadAt(file_, offset, now, kept.size(), &got) &&
         (got != kept.size() || kept.compare(0, got, now, got) != 0);
}

bool LogFile::Rewritten() {
  return Differs(0, prefix_) || Differs(done_ - last_.size(), last_);
}

std::string LogFile::Change() {
  if (standard_input_ || facts_.kind != FileKind::kRegular) return {};
  const FileFacts now = LookUpOpenFile(file_);
  if (now.kind == FileKind::kRegular && now.size < done_) {
    return "shrank while it was read (truncated or rewritten)";
  }
  std::string reason;
  const FileFacts named = LookUpPath(path_, &reason);
  if (named.kind == FileKind::kMissing) {
    return "was removed or renamed while it was read";
  }
  if (named.kind != FileKind::kError && !SameFile(named, facts_)) {
    return "was replaced by another file while it was read";
  }
  return {};
}

bool LogFile::Reopen() {
  std::string reason;
  bool missing = false;
  std::FILE *file = OpenForReading(path_, &reason, &missing);
  if (file == nullptr) return false;
  Close();
  file_ = file;
  facts_ = LookUpOpenFile(file_);
  done_ = 0;
  rewritten_ = false;
  prefix_.clear();
  last_.clear();
  return true;
}

SourceEnd LogFile::AtEnd() {
  if (stop_ == nullptr) {
    change_ = decoded_ != nullptr && !decoded_->damage().empty()
                  ? decoded_->damage()
                  : Change();
    return change_.empty() ? SourceEnd::kEnd : SourceEnd::kChanged;
  }
  return WaitForChange();
}

void LogFile::Follow(const StopFlag *stop) {
  stop_ = stop;
  if (!stream_) watch_ = std::make_unique<ChangeWatch>(path_);
}

void LogFile::WaitOutOfTurn(const std::function<void()> &wait) {
  if (give_up_) give_up_();
  wait();
  if (take_) take_();
}

SourceEnd LogFile::WaitForChange() {
  for (;;) {
    if (*stop_ != 0 || (end_wait_ && end_wait_())) return SourceEnd::kEnd;
    if (stream_) {
      if (stream_end_) return SourceEnd::kEnd;
      bool ready = false;
      WaitOutOfTurn([&] { ready = StreamReady(file_, true); });
      if (ready) return SourceEnd::kGrown;
      continue;
    }
    const FileFacts now = LookUpOpenFile(file_);
    if (!rewritten_ && now.size > done_ && !Rewritten()) {
      return SourceEnd::kGrown;
    }
    change_ = Change();
    if (change_.empty() && (rewritten_ || Rewritten())) {
      change_ = "was written anew from its start";
    }
    // A log renamed away and not yet made anew is still read until then.
    if (!change_.empty() && Reopen()) return SourceEnd::kRestarted;
    // A log renamed away is looked for again soon; else the folder says
    // when something changed.
    if (!change_.empty() || !watch_) {
      WaitOutOfTurn([] { PauseBeforeLookingAgain(); });
    } else {
      WaitOutOfTurn([this] { watch_->Wait(kLookAtLeastEveryMs); });
    }
  }
}

}  // namespace kyv_lister
