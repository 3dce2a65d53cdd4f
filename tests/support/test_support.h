// Shared by the tests: the plug-in loaded as a host loads it, and texts held
// in buffers of exactly their size so that the address sanitizer catches a
// read past the terminator.
#ifndef KYV_TESTS_SUPPORT_TEST_SUPPORT_H
#define KYV_TESTS_SUPPORT_TEST_SUPPORT_H

#include <cstring>
#include <memory>
#include <string>

#include "host/plugin_host.h"

namespace kyv_test {

// The plug-in beside the test program, loaded once; the test fails at once
// when it cannot be loaded.
const kyv_host::PluginApi &Plugin();

// A copy of bytes in a heap buffer of exactly their size, with nothing after
// them, for parsers that are given a size rather than a terminator.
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

// A copy of text in a heap buffer of exactly its length plus the terminator.
class ExactText {
 public:
  explicit ExactText(const std::string &text)
      : bytes_(std::string(text.c_str(), text.size() + 1)) {}
  const char *get() const { return bytes_.get(); }
  const char *end() const { return bytes_.get() + size(); }
  std::size_t size() const { return bytes_.size() - 1; }

 private:
  ExactBytes bytes_;
};

// The whole content of the file at path, or "(missing)" when it cannot be
// opened.
std::string ReadFile(const std::string &path);

}  // namespace kyv_test

#endif
