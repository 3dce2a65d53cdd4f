// The log file as the walk's byte source, with its errors sorted into the
// kinds the lister reports, and the log's changes while it is read.
#ifndef KYV_TOOLS_LISTER_READING_LOG_FILE_H
#define KYV_TOOLS_LISTER_READING_LOG_FILE_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "lister/platform/change_watch.h"
#include "lister/platform/console.h"
#include "lister/platform/file_system.h"
#include "lister/reading/blocked_walk.h"
#include "lister/reading/compressed_source.h"

namespace kyv_lister {

// The name that stands for standard input among the logs.
inline constexpr char kStandardInput[] = "-";

// A followed file is looked at again at least this often, whatever its
// folder tells: a file system may not notify (a network share), and a
// stat a second costs nothing.
inline constexpr int kLookAtLeastEveryMs = 1000;

enum class OpenResult { kOpened, kMissing, kUnreadable, kDirectory };

class LogFile : public ByteSource {
 public:
  LogFile() = default;
  LogFile(const LogFile &) = delete;
  LogFile &operator=(const LogFile &) = delete;
  ~LogFile() override;

  // Opens path for reading, or standard input for "-"; on failure *reason
  // says why in a few words.
  OpenResult Open(const std::string &path, std::string *reason);

  // At the end of the file, waits for it to grow until *stop is set (by a
  // signal handler). A file that shrinks, is rewritten from its start or is
  // replaced by another is read again from the start of what the path names
  // then. A stream (standard input, a pipe, a FIFO) is read as its bytes
  // come, until its writer closes it. A file is looked at again when its
  // folder tells of a change, and at the latest after kLookAtLeastEveryMs.
  // REQUIRES: Open succeeded.
  void Follow(const StopFlag *stop);
  // Asked in each wait of a followed file: true ends the log there, as the
  // stop flag does (the reader of the listing has gone, say).
  void set_end_wait(std::function<bool()> end_wait) {
    end_wait_ = std::move(end_wait);
  }
  // Called around each wait of a followed file: give_up before it, take
  // after it, so that the walks of several logs share the run and each
  // gives it up only while it waits.
  void set_wait_turns(std::function<void()> give_up,
                      std::function<void()> take) {
    give_up_ = std::move(give_up);
    take_ = std::move(take);
  }

  // After Open (and Follow, if at all): tells the log's format from its
  // first bytes, and reads a compressed log as its text from then on. A
  // followed log is only told (it is never decoded), a followed stream not
  // even that: its bytes are read as they come. False, with *reason, when
  // this build has no library for the format or the first bytes cannot be
  // read.
  bool Recognise(std::string *reason);
  // What Recognise told.
  Compression compression() const { return compression_; }
  // The latest date a compressed log's headers recorded (gzip's MTIME), as
  // far as it has been read; false when none did.
  bool HeaderTime(int64_t *time) const {
    return decoded_ != nullptr && decoded_->HeaderTime(time);
  }

  bool Read(char *buffer, std::size_t size, std::size_t *count) override;
  // Without Follow: kChanged when the file shrank or its path names another
  // file now, or its compressed text stopped short (damaged or cut), else
  // kEnd.
  SourceEnd AtEnd() override;
  bool StopRequested() const override { return stop_requested_; }
  // The walk stops after the session it is giving.
  void RequestStop() { stop_requested_ = true; }

  // Reads on from offset of a regular file instead of its start, before the
  // first Read; false when the file cannot be read from there (a compressed
  // file never can).
  bool StartAt(std::uint64_t offset);
  // Up to size of the file's bytes from offset, wherever reading stands;
  // false when they cannot be read.
  bool ReadBytesAt(std::uint64_t offset, char *buffer, std::size_t size,
                   std::size_t *count);
  // Where the bytes read so far end in the file.
  std::uint64_t read_to() const { return done_; }

  // The file's first count bytes were read through handles of their own
  // (in ranges, on other threads): AtEnd judges the file as read to there.
  void CountReadElsewhere(std::uintmax_t count) { done_ = count; }

  // The file's size when known (a regular file), else 0; a compressed
  // file's own, and the progress counts its bytes.
  std::uintmax_t size() const { return facts_.size; }
  // What the file was when it was opened: its kind and its last write.
  const FileFacts &facts() const { return facts_; }
  // Why the last Read failed.
  const std::string &read_error() const { return read_error_; }
  // How the file changed, after AtEnd said kChanged or kRestarted.
  const std::string &change() const { return change_; }
  // Called after every read with the bytes read so far.
  void set_on_progress(std::function<void(std::uintmax_t)> on_progress) {
    on_progress_ = std::move(on_progress);
  }

 private:
  // What has become of the file, in a few words; empty when nothing has.
  std::string Change();
  // True when the file's first bytes, or the last ones read, are no longer
  // those read from it: it was truncated and written anew, perhaps past
  // where it was read.
  bool Rewritten();
  // Whether the file's bytes at offset differ from kept (which is never
  // longer than the bytes kept); false when they cannot be read.
  bool Differs(std::uint64_t offset, const std::string &kept);
  // Keeps the last bytes read, with the count just read.
  void KeepLast(const char *bytes, std::size_t count);
  bool ReadStream(char *buffer, std::size_t size, std::size_t *count);
  // The raw bytes as stdio gives them, for the decoder.
  bool ReadRaw(char *buffer, std::size_t size, std::size_t *count);
  bool ReadDecoded(char *buffer, std::size_t size, std::size_t *count);
  SourceEnd WaitForChange();
  // Waits as wait does, with the run given up in between.
  void WaitOutOfTurn(const std::function<void()> &wait);
  // Opens what the path names now in place of the file; false when it
  // cannot be opened.
  bool Reopen();
  void Close();

  std::unique_ptr<ChangeWatch> watch_;  // a followed file's folder
  std::string path_;
  std::FILE *file_ = nullptr;
  bool standard_input_ = false;
  bool stream_ = false;      // not a regular file: read as its bytes come
  bool stream_end_ = false;  // its writer closed it
  bool rewritten_ = false;   // Rewritten() said so after a read
  std::string prefix_;       // the file's first bytes as read
  std::string last_;         // the bytes read just before done_
  FileFacts facts_;          // when it was opened
  std::uintmax_t done_ = 0;
  const StopFlag *stop_ = nullptr;
  bool stop_requested_ = false;
  std::string read_error_;
  std::string change_;
  std::function<void(std::uintmax_t)> on_progress_;
  std::function<bool()> end_wait_;
  std::function<void()> give_up_;
  std::function<void()> take_;
  Compression compression_ = Compression::kNone;
  // Standard input or a pipe whose first bytes were read to tell its
  // format, or a compressed file: read through this.
  std::unique_ptr<CompressedSource> decoded_;
};

}  // namespace kyv_lister

#endif
