// A file's bytes in a heap buffer of exactly their size, with no terminator
// after them, so that the address sanitizer catches a parser reading past
// the end it was given.
#ifndef KYV_TESTS_DISCOVERY_EXACT_BYTES_H
#define KYV_TESTS_DISCOVERY_EXACT_BYTES_H

#include <cstring>
#include <memory>
#include <string>

namespace kyv_test {

class ExactBytes {
 public:
  explicit ExactBytes(const std::string &bytes)
      : size_(bytes.size()), data_(new char[bytes.size()]) {
    std::memcpy(data_.get(), bytes.data(), bytes.size());
  }
  const char *get() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

}  // namespace kyv_test

#endif
