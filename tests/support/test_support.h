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

// A copy of text in a heap buffer of exactly its length plus the terminator.
class ExactText {
 public:
  explicit ExactText(const std::string &text)
      : size_(text.size()), data_(new char[text.size() + 1]) {
    std::memcpy(data_.get(), text.c_str(), text.size() + 1);
  }
  const char *get() const { return data_.get(); }
  const char *end() const { return data_.get() + size_; }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

}  // namespace kyv_test

#endif
