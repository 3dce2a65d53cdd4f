#include "lister/log_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kyv_lister {

LogFile::~LogFile() {
  if (file_ != nullptr) std::fclose(file_);
}

OpenResult LogFile::Open(const std::string &path, std::string *reason) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) {
    *reason = "no such file";
    return OpenResult::kMissing;
  }
  if (ec) {
    *reason = ec.message();
    return OpenResult::kUnreadable;
  }
  if (status.type() == fs::file_type::directory) {
    *reason = "is a directory";
    return OpenResult::kDirectory;
  }
  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    const int error = errno;
    *reason = error != 0 ? std::strerror(error) : "cannot open";
    return error == ENOENT ? OpenResult::kMissing : OpenResult::kUnreadable;
  }
  if (status.type() == fs::file_type::regular) {
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec) size_ = size;
  }
  return OpenResult::kOpened;
}

bool LogFile::Read(char *buffer, std::size_t size, std::size_t *count) {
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

}  // namespace kyv_lister
