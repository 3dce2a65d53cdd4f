// What reading a string value from the registry can give, and the making
// safe of the raw bytes that the registry hands back.
#ifndef KYV_DISCOVERY_REGISTRY_VALUE_H
#define KYV_DISCOVERY_REGISTRY_VALUE_H

#include <cstddef>

namespace kyv {

enum class RegistryRead {
  kNoKey,    // the key is missing or cannot be opened for reading
  kNoValue,  // the key is there; the value is missing or cannot be read
  kTooLong,  // the value and its terminator do not fit the buffer
  kRead,     // the buffer holds the value's text and its terminator
};

// Makes the first `stored` bytes of buffer, as the registry stored them, a
// terminated text: up to the first NUL among them, or all of them with a
// terminator added when the value was stored without one. A value that
// fills the buffer without a terminator does not fit: kTooLong, and the
// buffer holds the empty text.
// REQUIRES: capacity > 0 and stored <= capacity.
RegistryRead TerminateStoredString(char *buffer, std::size_t stored,
                                   std::size_t capacity);

}  // namespace kyv

#endif
