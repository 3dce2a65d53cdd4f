// Host records filled with a pattern before a call, so that a test sees every
// byte the call wrote. Header-only: the fuzz targets use it without GoogleTest.
#ifndef KYV_TESTS_SUPPORT_PREFILLED_H
#define KYV_TESTS_SUPPORT_PREFILLED_H

#include <cstddef>
#include <cstring>

namespace kyv_test {

// The byte a prefilled record holds wherever nothing was written.
inline constexpr unsigned char kPattern = 0xA5;

template <typename Record>
Record Prefilled() {
  Record record;
  std::memset(static_cast<void *>(&record), kPattern, sizeof record);
  return record;
}

// Whether all size bytes at p still hold the pattern.
inline bool Untouched(const void *p, std::size_t size) {
  const auto *bytes = static_cast<const unsigned char *>(p);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != kPattern) return false;
  }
  return true;
}

}  // namespace kyv_test

#endif
