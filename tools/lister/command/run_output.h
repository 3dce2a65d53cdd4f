// Where a run writes and how: its messages, each on one line of standard
// error, and the check of the listing's stream after a write.
#ifndef KYV_TOOLS_LISTER_COMMAND_RUN_OUTPUT_H
#define KYV_TOOLS_LISTER_COMMAND_RUN_OUTPUT_H

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "lister/command/exit_status.h"
#include "lister/platform/console.h"

namespace kyv_lister {

// Where the run writes: the listing to out, messages to err.
struct Streams {
  std::FILE *out;
  std::FILE *err;
};

// Every message goes out here. The names and words from files it quotes
// are outside text: their control bytes are shown as the listing shows
// them, so that none reaches a terminal as a command.
void Tell(std::FILE *err, const std::string &message);

int Fail(const Streams &io, int status, const std::string &message);

// The listing's stream after a write: the system's reason once a write
// failed, kept from the first failure on.
class OutputCheck {
 public:
  explicit OutputCheck(const Streams &io) : io_(io) {}
  bool Failed() {
    if (failed_) return true;
    if (!std::ferror(io_.out)) return false;
    const int error = errno;
    failed_ = true;
    closed_ = OutputPipeClosed(io_.out, error);
    reason_ = error != 0 ? std::strerror(error) : "write error";
    return true;
  }
  // Flushes the stream and says whether everything was written.
  bool Flushed() {
    if (!failed_ && std::fflush(io_.out) != 0) Failed();
    return !Failed();
  }
  // Whether the reader of the listing has gone, asked while nothing is
  // being written: the run then ends as after a write to a closed pipe.
  bool ReaderGone() {
    if (Failed()) return true;
    if (!OutputReaderGone(io_.out)) return false;
    failed_ = closed_ = true;
    return true;
  }
  // A reader that closed the pipe (head -n 1) wanted no more: that ends
  // the run without a word.
  int Report() const {
    if (closed_) return kExitOutputClosed;
    return Fail(io_, kExitOutputFailed, "cannot write the listing: " + reason_);
  }

 private:
  Streams io_;
  bool failed_ = false;
  bool closed_ = false;
  std::string reason_;
};

// Writes text to the listing's stream, all of it or fails with status 1.
int WriteAll(const Streams &io, const std::string &text);

}  // namespace kyv_lister

#endif
