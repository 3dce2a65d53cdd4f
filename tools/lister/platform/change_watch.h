// Tells a followed file's wait when something may have changed in its
// folder (a write, a rename, a file made or removed), so that the follow
// loop looks at the file again only then, and at the latest after a
// while: change_watch_posix.cc (Linux's inotify), change_watch_windows.cc
// (the folder's change notification). Where the system gives no
// notification (too many watches, a file system without them), each wait
// lasts the whole while.
#ifndef KYV_TOOLS_LISTER_PLATFORM_CHANGE_WATCH_H
#define KYV_TOOLS_LISTER_PLATFORM_CHANGE_WATCH_H

#include <cstdint>
#include <string>

namespace kyv_lister {

class ChangeWatch {
 public:
  // Watches the folder of the file at path.
  explicit ChangeWatch(const std::string &path);
  ~ChangeWatch();
  ChangeWatch(const ChangeWatch &) = delete;
  ChangeWatch &operator=(const ChangeWatch &) = delete;

  // Returns once something may have changed since the last call (or since
  // the watch was made), after at most max_ms, or when a signal arrives
  // (on Linux).
  void Wait(int max_ms);
  // Whether the system notifies at all.
  bool notifies() const { return handle_ != kNone; }

 private:
  static constexpr intptr_t kNone = -1;
  intptr_t handle_ = kNone;  // the inotify descriptor, or the HANDLE
};

}  // namespace kyv_lister

#endif
