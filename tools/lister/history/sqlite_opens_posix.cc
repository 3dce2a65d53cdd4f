#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "lister/history/sqlite_opens.h"

namespace kyv_lister {
namespace {

using OpenCall = int (*)(const char *, int, int);
OpenCall g_open = nullptr;

struct Hook {
  bool active = false;
  // The opens of a database get this file, and never open by name.
  bool for_database = false;
  HeldFile *database = nullptr;
};
thread_local Hook t_hook;

// A file beside the history (a journal) only when it is a regular one: a
// FIFO there would hold the open, a device take the writes.
int OpenRegularFile(const char *name, int flags, int mode) {
  const int fd = g_open(name, flags | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, mode);
  if (fd < 0) return fd;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int HookedOpen(const char *name, int flags, int mode) {
  if (!t_hook.active) return g_open(name, flags, mode);
  if (!t_hook.for_database) return OpenRegularFile(name, flags, mode);
  // Handed over once; an open after that fails.
  const int fd = t_hook.database != nullptr ? int(t_hook.database->handle) : -1;
  if (t_hook.database != nullptr) t_hook.database->handle = -1;
  t_hook.database = nullptr;
  if (fd < 0) errno = EBADF;
  return fd;
}

}  // namespace

bool HookSqliteOpens(sqlite3_vfs *base) {
  if (base->iVersion < 3 || base->xGetSystemCall == nullptr ||
      base->xSetSystemCall == nullptr) {
    return false;
  }
  g_open = reinterpret_cast<OpenCall>(base->xGetSystemCall(base, "open"));
  return g_open != nullptr &&
         base->xSetSystemCall(
             base, "open", reinterpret_cast<sqlite3_syscall_ptr>(HookedOpen)) ==
             SQLITE_OK;
}

SqliteOpen::SqliteOpen(HeldFile *database) {
  t_hook.active = true;
  t_hook.for_database = database != nullptr;
  t_hook.database = database;
}

SqliteOpen::~SqliteOpen() { t_hook = Hook{}; }

int FullPathnameKeepingLinks(sqlite3_vfs *, const char *name, int size,
                             char *out) {
  std::string full;
  if (name[0] != '/') {
    std::vector<char> folder(std::size_t(size > 0 ? size : 1));
    if (getcwd(folder.data(), folder.size()) == nullptr) {
      return SQLITE_CANTOPEN;
    }
    full = folder.data();
    if (full.empty() || full.back() != '/') full += '/';
  }
  full += name;
  if (full.size() >= std::size_t(size)) return SQLITE_CANTOPEN;
  std::memcpy(out, full.c_str(), full.size() + 1);
  return SQLITE_OK;
}

}  // namespace kyv_lister
