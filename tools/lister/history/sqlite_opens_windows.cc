#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "lister/history/sqlite_opens.h"

namespace kyv_lister {
namespace {

using CreateFileCall = HANDLE(WINAPI *)(LPCWSTR, DWORD, DWORD,
                                        LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                        HANDLE);
CreateFileCall g_create_file = nullptr;

struct Hook {
  bool active = false;
  // The opens of a database get this file, and never open by name.
  bool for_database = false;
  HeldFile *database = nullptr;
};
thread_local Hook t_hook;

// A file beside the history (a journal) only when it is a disk file and no
// reparse point: a link would lead elsewhere, a device take the writes.
bool IsRegularFile(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileType(handle) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

HANDLE WINAPI HookedCreateFile(LPCWSTR name, DWORD access, DWORD share,
                               LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flags,
                               HANDLE template_file) {
  if (!t_hook.active) {
    return g_create_file(name, access, share, security, disposition, flags,
                         template_file);
  }
  if (t_hook.for_database) {
    // Handed over once; an open after that fails.
    HeldFile *database = t_hook.database;
    t_hook.database = nullptr;
    const HANDLE handle = database != nullptr
                              ? reinterpret_cast<HANDLE>(database->handle)
                              : INVALID_HANDLE_VALUE;
    if (database != nullptr) database->handle = -1;
    if (handle == INVALID_HANDLE_VALUE) SetLastError(ERROR_INVALID_HANDLE);
    return handle;
  }
  const HANDLE handle =
      g_create_file(name, access, share, security, disposition,
                    flags | FILE_FLAG_OPEN_REPARSE_POINT, template_file);
  if (handle == INVALID_HANDLE_VALUE || IsRegularFile(handle)) return handle;
  CloseHandle(handle);
  // An error SQLite does not wait and try again on.
  SetLastError(ERROR_CANT_ACCESS_FILE);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool HookSqliteOpens(sqlite3_vfs *base) {
  if (base->iVersion < 3 || base->xGetSystemCall == nullptr ||
      base->xSetSystemCall == nullptr) {
    return false;
  }
  g_create_file = reinterpret_cast<CreateFileCall>(
      base->xGetSystemCall(base, "CreateFileW"));
  return g_create_file != nullptr &&
         base->xSetSystemCall(base, "CreateFileW",
                              reinterpret_cast<sqlite3_syscall_ptr>(
                                  HookedCreateFile)) == SQLITE_OK;
}

SqliteOpen::SqliteOpen(HeldFile *database) {
  t_hook.active = true;
  t_hook.for_database = database != nullptr;
  t_hook.database = database;
}

SqliteOpen::~SqliteOpen() { t_hook = Hook{}; }

// Windows makes a name whole without resolving links.
int FullPathnameKeepingLinks(sqlite3_vfs *base, const char *name, int size,
                             char *out) {
  return base->xFullPathname(base, name, size, out);
}

}  // namespace kyv_lister
