/*
 * Measures with strnlen, which gives max when no terminator comes sooner.
 */
#include <string.h>

#include "logreading/measure.h"

namespace kyv {

std::size_t MeasureText(const char *p, std::size_t max) {
  return strnlen(p, max);
}

}  // namespace kyv
