/*
 * Measures a text in steps of four characters, reading nothing past its terminator.
 */
#include "logreading/crt.h"

namespace kyv {

std::size_t MeasureTextByHand(const char *p, std::size_t max) {
  std::size_t i = 0;
  // Written as max - i, the test cannot overflow.
  for (; max - i >= 4; i += 4) {
    if (p[i] == '\0') return i;
    if (p[i + 1] == '\0') return i + 1;
    if (p[i + 2] == '\0') return i + 2;
    if (p[i + 3] == '\0') return i + 3;
  }
  for (; i < max; ++i) {
    if (p[i] == '\0') return i;
  }
  return max;
}

}  // namespace kyv
