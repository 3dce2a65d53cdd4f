#include "lister/command/log_opening.h"

namespace kyv_lister {

StopFlag g_stop_following{0};

std::string ShownName(const std::string &path) {
  return path == kStandardInput ? "standard input" : path;
}

int OpenLog(const Streams &io, const std::string &path, LogFile *file) {
  std::string reason;
  const OpenResult result = file->Open(path, &reason);
  // A signal that ended the wait in the open (a FIFO with no writer) is no
  // failure of the log's: the run ends as a followed log does.
  if (result != OpenResult::kOpened && g_stop_following != 0) {
    return kExitStopped;
  }
  switch (result) {
    case OpenResult::kOpened:
      return kExitListed;
    case OpenResult::kMissing:
      return Fail(io, kExitMissing, "cannot find " + path + ": " + reason);
    case OpenResult::kDirectory:
      return Fail(io, kExitDirectory, path + " is a directory, not a log file");
    case OpenResult::kUnreadable:
      break;
  }
  return Fail(io, kExitUnreadable, "cannot read " + path + ": " + reason);
}

int RecogniseLog(const Streams &io, const std::string &path, bool follow,
                 LogFile *file) {
  std::string reason;
  if (!file->Recognise(&reason)) {
    return Fail(io, kExitUnreadable,
                "cannot read " + ShownName(path) + ": " + reason);
  }
  if (follow && file->compression() != Compression::kNone) {
    return Fail(io, kExitUsage,
                "--follow cannot follow " + ShownName(path) + ": it is " +
                    CompressionName(file->compression()) +
                    "-compressed, and a compressed log does not grow; list "
                    "it without --follow");
  }
  return kExitListed;
}

}  // namespace kyv_lister
