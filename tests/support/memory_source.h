// A log held in memory, read as if from a file: the byte source of the
// lister's tests and benchmarks.
#ifndef KYV_TESTS_SUPPORT_MEMORY_SOURCE_H
#define KYV_TESTS_SUPPORT_MEMORY_SOURCE_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "lister/reading/blocked_walk.h"

namespace kyv_lister {

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(const std::string &text) : text_(text) {}
  bool Read(char *buffer, std::size_t size, std::size_t *count) override {
    *count = std::min(size, text_.size() - at_);
    std::memcpy(buffer, text_.data() + at_, *count);
    at_ += *count;
    return true;
  }

 private:
  const std::string &text_;
  std::size_t at_ = 0;
};

}  // namespace kyv_lister

#endif
