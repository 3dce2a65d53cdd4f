/*
 * Commits the block with no access, then makes all but its first and last page writable, so those
 * two stay as guards.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "logreading/guard_page.h"

namespace kyv_test {

bool MapGuarded(std::size_t size, GuardedRegion *region) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const std::size_t page = info.dwPageSize;
  const std::size_t usable = (size + page - 1) / page * page;
  const std::size_t mapped = usable + 2 * page;
  void *mapping =
      VirtualAlloc(nullptr, mapped, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
  if (mapping == nullptr) return false;
  char *begin = static_cast<char *>(mapping) + page;
  // VirtualProtect fails without a place for the old protection, though it is not used here.
  DWORD old;
  if (!VirtualProtect(begin, usable, PAGE_READWRITE, &old)) {
    VirtualFree(mapping, 0, MEM_RELEASE);
    return false;
  }
  *region = GuardedRegion{begin, begin + usable, mapping, mapped};
  return true;
}

void UnmapGuarded(const GuardedRegion &region) {
  // MEM_RELEASE frees the whole reservation and requires size 0, so mapped is not passed.
  if (region.mapping != nullptr) VirtualFree(region.mapping, 0, MEM_RELEASE);
}

}  // namespace kyv_test
