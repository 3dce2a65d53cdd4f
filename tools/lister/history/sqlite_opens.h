// How SQLite's file system opens a history's files, one implementation per
// platform: sqlite_opens_posix.cc, sqlite_opens_windows.cc. The database is
// the very file the lister held and checked, handed over instead of opened
// again by its name; every other file (a journal) is opened only when it is
// a regular file, never through a symbolic link and without waiting; and a
// name is made whole without resolving a link in it, so that the journal
// SQLite looks for is beside the name given.
#ifndef KYV_TOOLS_LISTER_HISTORY_SQLITE_OPENS_H
#define KYV_TOOLS_LISTER_HISTORY_SQLITE_OPENS_H

#include <sqlite3.h>

#include "lister/platform/file_system.h"

namespace kyv_lister {

// Hooks the system call with which base opens files, once, before base
// opens anything for a history; false when base has none to hook.
bool HookSqliteOpens(sqlite3_vfs *base);

// While it lives, the opens of one xOpen of base on this thread go through
// the hook: with a database, the first open gets that file itself (which
// SQLite then owns: database->handle becomes -1); without, only a regular
// file is opened.
class SqliteOpen {
 public:
  explicit SqliteOpen(HeldFile *database);
  ~SqliteOpen();
  SqliteOpen(const SqliteOpen &) = delete;
  SqliteOpen &operator=(const SqliteOpen &) = delete;
};

// base's xFullPathname, except that no symbolic link in the name is
// resolved.
int FullPathnameKeepingLinks(sqlite3_vfs *base, const char *name, int size,
                             char *out);

}  // namespace kyv_lister

#endif
