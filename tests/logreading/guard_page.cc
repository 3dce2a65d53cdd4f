/*
 * Copies the text, terminator included, flush against one edge of a guarded region, which is
 * unmapped on destruction.
 */
#include "logreading/guard_page.h"

#include <cstdlib>
#include <cstring>

namespace kyv_test {

GuardedText::GuardedText(const std::string &text, Place place)
    : size_(text.size()) {
  if (!MapGuarded(text.size() + 1, &region_)) std::abort();
  // For three characters the copy starts at end - 4.
  char *at = place == Place::kStartsAtGuard ? region_.begin
                                            : region_.end - (text.size() + 1);
  std::memcpy(at, text.c_str(), text.size() + 1);
  text_ = at;
}

GuardedText::~GuardedText() { UnmapGuarded(region_); }

}  // namespace kyv_test
