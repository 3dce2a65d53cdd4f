// Linux's inotify, on the file's folder: a rotation renames or makes a
// file there, a write modifies one. Events wait in the descriptor between
// waits, so a write between a look and the next wait is never missed.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "lister/platform/change_watch.h"

namespace kyv_lister {
namespace {

constexpr uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                             IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

std::string FolderOf(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ChangeWatch::ChangeWatch(const std::string &path) {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;
  if (inotify_add_watch(fd, FolderOf(path).c_str(), kEvents) < 0) {
    close(fd);
    return;
  }
  handle_ = fd;
}

ChangeWatch::~ChangeWatch() {
  if (handle_ != kNone) close(int(handle_));
}

void ChangeWatch::Wait(int max_ms) {
  if (handle_ == kNone) {
    poll(nullptr, 0, max_ms);
    return;
  }
  struct pollfd fd = {int(handle_), POLLIN, 0};
  if (poll(&fd, 1, max_ms) <= 0) return;
  // What changed is looked up by the caller; the events are only read away.
  alignas(struct inotify_event) char events[4096];
  while (read(int(handle_), events, sizeof events) > 0) {
  }
}

}  // namespace kyv_lister
