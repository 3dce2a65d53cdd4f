/*
 * Reserves the block with no access, then opens all but its first and last page, which stay as
 * guards.
 */
#include <sys/mman.h>
#include <unistd.h>

#include "logreading/guard_page.h"

namespace kyv_test {

bool MapGuarded(std::size_t size, GuardedRegion *region) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages: with 4096-byte pages, 5000 gives 8192 usable and 16384 mapped.
  const std::size_t usable = (size + page - 1) / page * page;
  const std::size_t mapped = usable + 2 * page;
  void *mapping =
      mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return false;
  char *begin = static_cast<char *>(mapping) + page;
  if (mprotect(begin, usable, PROT_READ | PROT_WRITE) != 0) {
    munmap(mapping, mapped);
    return false;
  }
  *region = GuardedRegion{begin, begin + usable, mapping, mapped};
  return true;
}

void UnmapGuarded(const GuardedRegion &region) {
  // A default region, with a null mapping, is left alone.
  if (region.mapping != nullptr) munmap(region.mapping, region.mapped);
}

}  // namespace kyv_test
