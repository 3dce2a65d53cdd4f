// The history's VFS: SQLite's default one without a write-ahead log.
#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <string>

#include "lister/history/sqlite_history.h"
#include "lister/history/sqlite_opens.h"
#include "lister/platform/file_system.h"

namespace kyv_lister::sqlite_history {

// The default VFS, except that it never sees a write-ahead log: a -wal
// file beside a history (left there, or planted) would otherwise be read as
// the file's newest state, and copied into it on close. This lister never
// makes one. The database it opens is the file the lister held and
// checked (t_database, while a history opens on this thread), and every
// other file only when it is a regular one.
const char kVfsName[] = "kyv-history";
sqlite3_vfs *g_base_vfs = nullptr;
thread_local HeldFile *t_database = nullptr;

namespace {

sqlite3_vfs g_vfs;

bool IsWalName(const char *name) {
  const std::size_t n = name != nullptr ? std::strlen(name) : 0;
  return n >= 4 && std::memcmp(name + n - 4, "-wal", 4) == 0;
}

int OpenWithoutWal(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file,
                   int flags, int *out_flags) {
  const bool database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  if ((flags & SQLITE_OPEN_WAL) != 0 || (database && t_database == nullptr)) {
    file->pMethods = nullptr;
    return SQLITE_CANTOPEN;
  }
  SqliteOpen hook(database ? t_database : nullptr);
  return g_base_vfs->xOpen(g_base_vfs, name, file, flags, out_flags);
}

// A journal beside the name given, even where that name is a link.
int FullPathname(sqlite3_vfs *, const char *name, int size, char *out) {
  return FullPathnameKeepingLinks(g_base_vfs, name, size, out);
}

// SQLite removes the -wal of an empty database: not a file of this lister's.
int DeleteWithoutWal(sqlite3_vfs *, const char *name, int sync_dir) {
  if (IsWalName(name)) return SQLITE_OK;
  return g_base_vfs->xDelete(g_base_vfs, name, sync_dir);
}

int AccessWithoutWal(sqlite3_vfs *, const char *name, int flags, int *out) {
  if (IsWalName(name)) {
    *out = 0;
    return SQLITE_OK;
  }
  return g_base_vfs->xAccess(g_base_vfs, name, flags, out);
}

}  // namespace

// Registers the VFS once; false when SQLite has no default one.
bool RegisterVfs() {
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [] {
    // No count of SQLite's memory: it takes a lock at each allocation of
    // every row added. Only before SQLite starts; refused (and harmless)
    // once another part of the program started it.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    g_base_vfs = sqlite3_vfs_find(nullptr);
    if (g_base_vfs == nullptr || !HookSqliteOpens(g_base_vfs)) return;
    // The base's own data stays: its other methods read it from this copy.
    g_vfs = *g_base_vfs;
    g_vfs.zName = kVfsName;
    g_vfs.pNext = nullptr;
    g_vfs.xOpen = OpenWithoutWal;
    g_vfs.xDelete = DeleteWithoutWal;
    g_vfs.xAccess = AccessWithoutWal;
    g_vfs.xFullPathname = FullPathname;
    registered = sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
  });
  return registered;
}

// SQLite reads a name that starts with "file:" as a URI (Debian's builds do
// so by default): such a name is given as a path relative to the folder.
std::string SqliteFileName(const std::string &path) {
  if (path.size() >= 5) {
    std::string start = path.substr(0, 5);
    for (char &c : start) c = char(c | 0x20);
    if (start == "file:") return "./" + path;
  }
  return path;
}

}  // namespace kyv_lister::sqlite_history
