// The log file as the walk's byte source, with its errors sorted into the
// kinds the lister reports.
#ifndef KYV_TOOLS_LISTER_LOG_FILE_H
#define KYV_TOOLS_LISTER_LOG_FILE_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "lister/blocked_walk.h"

namespace kyv_lister {

enum class OpenResult { kOpened, kMissing, kUnreadable, kDirectory };

class LogFile : public ByteSource {
 public:
  LogFile() = default;
  LogFile(const LogFile &) = delete;
  LogFile &operator=(const LogFile &) = delete;
  ~LogFile() override;

  // Opens path for reading; on failure *reason says why in a few words.
  OpenResult Open(const std::string &path, std::string *reason);

  bool Read(char *buffer, std::size_t size, std::size_t *count) override;

  // The file's size when known (a regular file), else 0.
  std::uintmax_t size() const { return size_; }
  // Why the last Read failed.
  const std::string &read_error() const { return read_error_; }
  // Called after every read with the bytes read so far.
  void set_on_progress(std::function<void(std::uintmax_t)> on_progress) {
    on_progress_ = std::move(on_progress);
  }

 private:
  std::FILE *file_ = nullptr;
  std::uintmax_t size_ = 0;
  std::uintmax_t done_ = 0;
  std::string read_error_;
  std::function<void(std::uintmax_t)> on_progress_;
};

}  // namespace kyv_lister

#endif
