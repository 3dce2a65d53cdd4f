// Memory between two no-access pages, so that a read just before or just
// after it faults. One implementation per platform: guard_page_posix.cc
// (mmap, mprotect), guard_page_windows.cc (VirtualAlloc, VirtualProtect).
#ifndef KYV_TESTS_LOGREADING_GUARD_PAGE_H
#define KYV_TESTS_LOGREADING_GUARD_PAGE_H

#include <cstddef>
#include <string>

namespace kyv_test {

// Readable and writable bytes [begin, end) with a no-access page right
// before begin and right after end.
struct GuardedRegion {
  char *begin = nullptr;
  char *end = nullptr;
  void *mapping = nullptr;
  std::size_t mapped = 0;
};

// Maps at least size bytes between two guard pages; false on failure.
bool MapGuarded(std::size_t size, GuardedRegion *region);
void UnmapGuarded(const GuardedRegion &region);

// A copy of text with its terminator against a guard page: either the
// terminator is the last byte before the page that follows, or the first
// character is the first byte after the page before.
class GuardedText {
 public:
  enum class Place { kEndsAtGuard, kStartsAtGuard };
  GuardedText(const std::string &text, Place place);
  ~GuardedText();
  GuardedText(const GuardedText &) = delete;
  GuardedText &operator=(const GuardedText &) = delete;

  const char *get() const { return text_; }
  const char *end() const { return text_ + size_; }  // the terminator

 private:
  GuardedRegion region_;
  const char *text_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace kyv_test

#endif
