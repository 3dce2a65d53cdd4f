// A progress line on standard error while a large log is read: it appears
// only when enabled (the lister enables it when standard error is a
// terminal and standard output is not, so that it never stands among the
// listing's lines) and the walk has taken more than a moment, and is wiped
// when the walk ends.
#ifndef KYV_TOOLS_LISTER_COMMAND_PROGRESS_H
#define KYV_TOOLS_LISTER_COMMAND_PROGRESS_H

#include <chrono>
#include <cstdint>

namespace kyv_lister {

class Progress {
 public:
  // total is the log's size in bytes, 0 when unknown.
  Progress(bool enabled, std::uintmax_t total);
  ~Progress();
  void Update(std::uintmax_t done);
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool shown_ = false;
  std::uintmax_t total_;
  Clock::time_point start_;
  Clock::time_point last_;
};

}  // namespace kyv_lister

#endif
