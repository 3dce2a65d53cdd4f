// The folder's change notification: a rotation renames or makes a file
// there, a write changes one's size or time. The notification is armed
// again after each wait, and one that came between waits stays signalled.
#define NOMINMAX
#include <windows.h>

#include "host/wide_text.h"
#include "lister/platform/change_watch.h"

namespace kyv_lister {
namespace {

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME |
                           FILE_NOTIFY_CHANGE_SIZE |
                           FILE_NOTIFY_CHANGE_LAST_WRITE;

std::string FolderOf(const std::string &path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  // "C:\q.log" watches "C:\", not the drive's current folder.
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace

ChangeWatch::ChangeWatch(const std::string &path) {
  const HANDLE h = FindFirstChangeNotificationW(
      kyv_host::WideFromUtf8(FolderOf(path)).c_str(), FALSE, kChanges);
  if (h != INVALID_HANDLE_VALUE) handle_ = reinterpret_cast<intptr_t>(h);
}

ChangeWatch::~ChangeWatch() {
  if (handle_ != kNone) {
    FindCloseChangeNotification(reinterpret_cast<HANDLE>(handle_));
  }
}

void ChangeWatch::Wait(int max_ms) {
  if (handle_ == kNone) {
    Sleep(DWORD(max_ms));
    return;
  }
  const HANDLE h = reinterpret_cast<HANDLE>(handle_);
  if (WaitForSingleObject(h, DWORD(max_ms)) == WAIT_OBJECT_0) {
    FindNextChangeNotification(h);
  }
}

}  // namespace kyv_lister
