/*
 * Turns raw stored bytes into a terminated text within the same buffer.
 */
#include "discovery/registry_value.h"

#include <cstring>

namespace kyv {

RegistryRead TerminateStoredString(char *buffer, std::size_t stored,
                                   std::size_t capacity) {
  if (std::memchr(buffer, '\0', stored) != nullptr) return RegistryRead::kRead;
  // Equal sizes leave no byte for the terminator.
  if (stored < capacity) {
    buffer[stored] = '\0';
    return RegistryRead::kRead;
  }
  buffer[0] = '\0';
  return RegistryRead::kTooLong;
}

}  // namespace kyv
