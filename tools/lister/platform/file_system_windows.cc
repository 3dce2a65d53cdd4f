/*
 * Implements the lister's file access on Win32 handles, turning UTF-8 paths into wide strings on
 * the way in and system error codes into short UTF-8 texts on the way out. Lookups by path or by
 * open file end in one routine that fills FileFacts from a handle. Held files are read and written
 * at explicit offsets, while log streams arrive as a C FILE whose underlying handle is used
 * directly for polling and for positioned reads. Failures travel through the thread's last-error
 * value, so it has to be fetched before another system call can overwrite it.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/wide_text.h"
#include "lister/platform/file_system.h"

namespace kyv_lister {

using kyv_host::Utf8FromWide;
using kyv_host::WideFromUtf8;
namespace {

// Shared by PauseBeforeLookingAgain and StreamReady, which keeps the header's promise that
// StreamReady waits no longer than that pause.
constexpr DWORD kPauseMilliseconds = 100;
// Names tried for the new file before the write gives up.
constexpr int kNewFileTries = 100;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
// Others may rename, truncate or remove the log while it is read.
constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// FormatMessageW allocates the text itself, so it must go back through LocalFree. System texts
// usually end in a full stop and a line break, which are trimmed so that the words fit inside a
// longer message. A code with no text still gives something to show: 123456 would become "error
// 123456".
std::string SystemMessage(DWORD error) {
  wchar_t *text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
  std::string message = n != 0 ? Utf8FromWide(text) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' ||
          message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : message;
}

// The second code is for a missing folder on the way to the file, which counts as a missing file
// as well.
bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// When the query fails, the defaults are returned, so kind stays kError. The owner is left at 0
// because nothing here reads one.
FileFacts FactsOf(HANDLE handle) {
  FileFacts facts;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return facts;
  const bool directory =
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // The attribute decides first; only a handle that is no directory is asked for its type, and
  // only a disk file counts as regular.
  facts.kind = directory                               ? FileKind::kDirectory
               : GetFileType(handle) == FILE_TYPE_DISK ? FileKind::kRegular
                                                       : FileKind::kOther;
  facts.volume = info.dwVolumeSerialNumber;
  // The system gives 64-bit values in two halves: high 1 and low 5 make 4294967301. The cast must
  // come before the shift, since shifting a 32-bit value by 32 is undefined.
  facts.index = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  facts.size = std::uintmax_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  // 100 ns ticks since 1601.
  const uint64_t ticks = uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 |
                         info.ftLastWriteTime.dwLowDateTime;
  // Ten million ticks make a second, and the division drops the fraction. For example,
  // 116444736000000000 ticks give 11644473600 seconds, which becomes 0, the start of 1970.
  facts.modified = int64_t(ticks / 10000000) - kSecondsFrom1601To1970;
  return facts;
}

// Creates a new file beside target, with a name that only this process
// makes and that no existing file has: "folder\.quenrix-sessions.PID.N.tmp",
// short, so that it fits wherever target's own name does.
HANDLE CreateBeside(const std::wstring &target, std::wstring *temporary) {
  // A colon ends the folder part too, so "C:log.txt" gives "C:" and the new file lands in that
  // drive's current folder. A bare name gives an empty folder, meaning the current one. Staying in
  // the target's folder lets the later rename work within one volume.
  const std::size_t cut = target.find_last_of(L"\\/:");
  const std::size_t name_at = cut == std::wstring::npos ? 0 : cut + 1;
  const std::wstring folder = target.substr(0, name_at);
  for (int n = 0; n < kNewFileTries; ++n) {
    *temporary = folder + L".quenrix-sessions." +
                 std::to_wstring(GetCurrentProcessId()) + L"." +
                 std::to_wstring(n) + L".tmp";
    const HANDLE handle =
        CreateFileW(temporary->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a name already taken is worth another try. Any other failure would repeat for each
    // name, so it is returned with the last error intact for the caller to read.
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
      return handle;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// Writes in pieces that a DWORD counts.
bool WriteAll(HANDLE handle, std::string_view text) {
  constexpr std::size_t kPiece = std::size_t(1) << 30;
  const char *p = text.data();
  std::size_t left = text.size();
  while (left != 0) {
    // The size is capped before the cast, as a length of 4 GiB or more would lose its high bits. A
    // text of 2.5 GiB goes out as 1, 1 and 0.5 GiB.
    const DWORD piece = DWORD(left < kPiece ? left : kPiece);
    DWORD written = 0;
    if (!WriteFile(handle, p, piece, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    p += written;
    left -= written;
  }
  return true;
}

}  // namespace

// Links are followed here, so a link whose target does not exist is reported as kMissing, although
// IsSymlink would say true for the same path.
FileFacts LookUpPath(const std::string &path, std::string *reason) {
  // Backup semantics open folders too; no access right is asked for.
  HANDLE handle =
      CreateFileW(WideFromUtf8(path).c_str(), 0, kShareAll, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    FileFacts facts;
    if (IsMissing(error)) {
      facts.kind = FileKind::kMissing;
    } else {
      *reason = SystemMessage(error);
    }
    return facts;
  }
  const FileFacts facts = FactsOf(handle);
  CloseHandle(handle);
  return facts;
}

// Reads the attributes of the name itself without opening what it leads to, which is why a
// dangling link is still recognized.
bool IsSymlink(const std::string &path) {
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

FileFacts LookUpOpenFile(std::FILE *file) {
  const intptr_t handle = _get_osfhandle(_fileno(file));
  if (handle == -1) return FileFacts{};
  return FactsOf(reinterpret_cast<HANDLE>(handle));
}

std::FILE *OpenForReading(const std::string &path, std::string *reason,
                          bool *missing) {
  HANDLE handle =
      CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    *reason = SystemMessage(error);
    *missing = IsMissing(error);
    return nullptr;
  }
  // Ownership moves up in steps: once this succeeds the descriptor owns the handle, and once
  // _fdopen succeeds the FILE owns the descriptor. Binary mode keeps offsets equal to bytes in the
  // file.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                 _O_RDONLY | _O_BINARY);
  std::FILE *file = fd != -1 ? _fdopen(fd, "rb") : nullptr;
  if (file == nullptr) {
    // Release only the outermost owner: _close also closes the handle beneath it, so closing both
    // would close the handle twice.
    if (fd != -1) {
      _close(fd);
    } else {
      CloseHandle(handle);
    }
    *reason = "cannot open";
    *missing = false;
  }
  return file;
}

HoldResult HoldFile(const std::string &path, HoldMode mode, HeldFile *file,
                    std::string *reason) {
  *file = HeldFile{};
  const std::wstring name = WideFromUtf8(path);
  const DWORD access =
      mode == HoldMode::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // The sharing SQLite's own handles use, as the file may be handed to it;
  // a file only read may be removed meanwhile.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE |
                      (mode == HoldMode::kRead ? FILE_SHARE_DELETE : 0);
  // The reparse flag opens a link itself instead of its target, so the checks below can see it.
  // CREATE_NEW fails when the name is taken, which gives kExists even where the name is a link.
  HANDLE handle = CreateFileW(
      name.c_str(), access, share, nullptr,
      mode == HoldMode::kCreate ? CREATE_NEW : OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Asked only after the error has been saved, because this call may replace it. A folder cannot
    // be opened without backup semantics and typically fails with "access denied", so its
    // attributes are what tell it from a real refusal.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (IsMissing(error)) return HoldResult::kMissing;
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      return HoldResult::kExists;
    }
    if (error == ERROR_FILENAME_EXCED_RANGE) return HoldResult::kNameTooLong;
    // Links are tested before folders, since a link to a folder carries both attributes and must
    // be reported as a link.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return HoldResult::kLink;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      file->facts.kind = FileKind::kDirectory;
      return HoldResult::kNotRegular;
    }
    *reason = SystemMessage(error);
    return HoldResult::kFailed;
  }
  BY_HANDLE_FILE_INFORMATION info;
  // Checked on the open handle, not by path again, so the answer is about the very file that would
  // be kept.
  const bool link = GetFileInformationByHandle(handle, &info) &&
                    (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  file->facts = FactsOf(handle);
  if (link || file->facts.kind != FileKind::kRegular) {
    CloseHandle(handle);
    return link ? HoldResult::kLink : HoldResult::kNotRegular;
  }
  file->handle = reinterpret_cast<std::intptr_t>(handle);
  return HoldResult::kHeld;
}

// Loops until size bytes are read or the file ends. A short count with true therefore means the
// end was reached; on false, count tells how much arrived before the error.
bool ReadHeld(const HeldFile &file, std::uint64_t offset, char *buffer,
              std::size_t size, std::size_t *count) {
  const HANDLE handle = reinterpret_cast<HANDLE>(file.handle);
  *count = 0;
  while (*count < size) {
    OVERLAPPED at{};
    const std::uint64_t from = offset + *count;
    // The offset travels in two halves: 4294967301 becomes OffsetHigh 1 and Offset 5.
    at.Offset = DWORD(from & 0xffffffffu);
    at.OffsetHigh = DWORD(from >> 32);
    const std::size_t left = size - *count;
    DWORD got = 0;
    if (!ReadFile(handle, buffer + *count,
                  DWORD(left > 0x40000000 ? 0x40000000 : left), &got, &at)) {
      // A read that starts at or past the end fails with this code when an offset is given, so it
      // is the normal end and not an error.
      return GetLastError() == ERROR_HANDLE_EOF;
    }
    if (got == 0) break;
    *count += got;
  }
  return true;
}

// Setting the handle back to -1 makes a second call harmless.
void ReleaseHeld(HeldFile *file) {
  if (file->handle != -1) CloseHandle(reinterpret_cast<HANDLE>(file->handle));
  file->handle = -1;
}

// Either the whole range is written or false is returned, in which case earlier pieces may already
// be in the file. A size of 0 succeeds without touching it.
bool WriteHeld(const HeldFile &file, std::uint64_t offset, const char *bytes,
               std::size_t size, std::string *reason) {
  const HANDLE handle = reinterpret_cast<HANDLE>(file.handle);
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED at{};
    const std::uint64_t to = offset + done;
    at.Offset = DWORD(to & 0xffffffffu);
    at.OffsetHigh = DWORD(to >> 32);
    const std::size_t left = size - done;
    DWORD put = 0;
    if (!WriteFile(handle, bytes + done,
                   DWORD(left > 0x40000000 ? 0x40000000 : left), &put, &at) ||
        put == 0) {
      const DWORD error = GetLastError();
      *reason = SystemMessage(error != 0 ? error : ERROR_WRITE_FAULT);
      return false;
    }
    done += put;
  }
  return true;
}

std::string TemporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  // On success n is the length without the terminator. A value above MAX_PATH is the size a larger
  // buffer would need, with nothing usable in this one. Past this check, folder[n] stays within
  // the array.
  if (n == 0 || n > MAX_PATH) return std::string();
  folder[n] = L'\0';
  std::string text = Utf8FromWide(folder);
  // Without its last backslash, as a folder is named in a message.
  if (text.size() > 3 && text.back() == '\\') text.pop_back();
  return text;
}

// Fills in only the handle; facts keep their defaults. Names already taken lead to the next
// number, and any other error ends the attempt at once.
bool MakeTemporaryFile(HeldFile *file, std::string *reason) {
  *file = HeldFile{};
  const std::string folder = TemporaryFolder();
  if (folder.empty()) {
    *reason = "the system names no folder for temporary files";
    return false;
  }
  // Never shared, and removed by the system once the handle is closed,
  // however the process ends; kept in memory where the system can.
  for (int n = 0; n < kNewFileTries; ++n) {
    const std::wstring name = WideFromUtf8(
        folder + "\\quenrix-sessions." + std::to_string(GetCurrentProcessId()) +
        "." + std::to_string(n) + ".held");
    const HANDLE handle = CreateFileW(
        name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file->handle = reinterpret_cast<intptr_t>(handle);
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      *reason = SystemMessage(error);
      return false;
    }
  }
  *reason = SystemMessage(ERROR_FILE_EXISTS);
  return false;
}

// Windows decides by the folder's access list at the time of the write.
bool FolderWritable(const std::string &) { return true; }

std::string SystemErrorText(int error) { return SystemMessage(DWORD(error)); }

// The target is not touched until the new file is complete, flushed and closed, so a failure
// before the rename leaves the old contents in place.
bool ReplaceFileWhole(const std::string &path, std::string_view text,
                      std::string *reason) {
  const std::wstring target = WideFromUtf8(path);
  std::wstring temporary;
  const HANDLE handle = CreateBeside(target, &temporary);
  DWORD error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  // If no file could be created, nothing is deleted either: the last name tried may belong to
  // someone else's file.
  if (handle != INVALID_HANDLE_VALUE) {
    if (!WriteAll(handle, text) || !FlushFileBuffers(handle)) {
      error = GetLastError();
    }
    // The handle shares nothing, so the rename would be refused while it is open. A close error
    // counts only if nothing failed earlier, which keeps the first cause as the reason.
    if (!CloseHandle(handle) && error == 0) error = GetLastError();
    // A link at the target is itself replaced, as any file there is.
    if (error == 0 &&
        !MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = GetLastError();
    }
    if (error != 0) DeleteFileW(temporary.c_str());
  }
  if (error != 0) {
    *reason = SystemMessage(error);
    return false;
  }
  return true;
}

// The C library remembers the end at the descriptor too; a seek forgets it
// (64-bit, so that logs past 2 GiB keep their place).
void ForgetEndOfFile(std::FILE *file) { _fseeki64(file, 0, SEEK_CUR); }

void PauseBeforeLookingAgain() { Sleep(kPauseMilliseconds); }

namespace {

// The handle still belongs to the FILE and must not be closed by the caller.
HANDLE HandleOf(std::FILE *file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

}  // namespace

// Makes a single read on the handle, past stdio's buffer, so fewer bytes than asked for is normal.
StreamRead ReadSome(std::FILE *file, char *buffer, std::size_t size,
                    std::size_t *count, std::string *reason) {
  *count = 0;
  DWORD got = 0;
  const DWORD want = size > 0x40000000 ? 0x40000000 : DWORD(size);
  if (ReadFile(HandleOf(file), buffer, want, &got, nullptr)) {
    *count = got;
    return got > 0 ? StreamRead::kBytes : StreamRead::kEnd;
  }
  const DWORD error = GetLastError();
  // A pipe whose writer has closed reports an error instead of an empty read; for a follower that
  // is simply the end.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
    return StreamRead::kEnd;
  }
  if (error == ERROR_OPERATION_ABORTED) return StreamRead::kInterrupted;
  *reason = SystemMessage(error);
  return StreamRead::kError;
}

bool StreamReady(std::FILE *file, bool wait) {
  const HANDLE handle = HandleOf(file);
  // Waiting on a pipe handle does not tell whether bytes are there, so pipes are peeked at, which
  // takes nothing out of them.
  if (GetFileType(handle) == FILE_TYPE_PIPE) {
    DWORD available = 0;
    // A pipe whose writer is gone fails here: its end is there to be read.
    if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) ||
        available > 0) {
      return true;
    }
    // Bytes that arrive during the sleep are reported by the next call.
    if (wait) Sleep(kPauseMilliseconds);
    return false;
  }
  return WaitForSingleObject(handle, wait ? kPauseMilliseconds : 0) ==
         WAIT_OBJECT_0;
}

bool SeekTo(std::FILE *file, std::uint64_t offset) {
  // The range check comes first because a larger offset would turn negative in the signed cast.
  return offset <= uint64_t(INT64_MAX) &&
         _fseeki64(file, int64_t(offset), SEEK_SET) == 0;
}

// Makes one read without looping, so count may be less than size. Starting at or past the end
// gives true with a count of 0.
bool ReadAt(std::FILE *file, std::uint64_t offset, char *buffer,
            std::size_t size, std::size_t *count) {
  const HANDLE handle = HandleOf(file);
  // A read at an offset moves a synchronous handle's position: put it back.
  LARGE_INTEGER here{}, zero{};
  // Moving by zero from the current place changes nothing and reports the position.
  if (!SetFilePointerEx(handle, zero, &here, FILE_CURRENT)) return false;
  OVERLAPPED at{};
  at.Offset = DWORD(offset & 0xffffffffu);
  at.OffsetHigh = DWORD(offset >> 32);
  DWORD got = 0;
  const DWORD want = size > 0x40000000 ? 0x40000000 : DWORD(size);
  // The error has to be examined here, before the call that restores the position can change it.
  const bool read = ReadFile(handle, buffer, want, &got, &at) != 0 ||
                    GetLastError() == ERROR_HANDLE_EOF;
  // Runs after a failed read too, so the stream's next read begins where it would have.
  SetFilePointerEx(handle, here, nullptr, FILE_BEGIN);
  *count = read ? got : 0;
  return read;
}

}  // namespace kyv_lister
