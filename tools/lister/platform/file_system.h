// What the lister asks of the file system about a log and the files it
// writes, one implementation per platform: file_system_posix.cc,
// file_system_windows.cc. Paths are UTF-8; on Windows they go to the
// wide-character API, so that a name in any characters is kept as given.
#ifndef KYV_TOOLS_LISTER_PLATFORM_FILE_SYSTEM_H
#define KYV_TOOLS_LISTER_PLATFORM_FILE_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kyv_lister {

enum class FileKind { kMissing, kDirectory, kRegular, kOther, kError };

struct FileFacts {
  FileKind kind = FileKind::kError;
  // Which file it is: the same two numbers mean the same file.
  uint64_t volume = 0;
  uint64_t index = 0;
  std::uintmax_t size = 0;  // meaningful for a regular file
  uint64_t owner = 0;       // the owner's user id; 0 where the system has none
  int64_t modified = 0;     // the last write, seconds since 1970 (UTC)
};

inline bool SameFile(const FileFacts &a, const FileFacts &b) {
  return a.volume == b.volume && a.index == b.index;
}

// What path names now; on kError, *reason says why in a few words.
FileFacts LookUpPath(const std::string &path, std::string *reason);

// Whether path itself is a symbolic link (on Windows any reparse point),
// whatever it names, a missing file too.
bool IsSymlink(const std::string &path);

// What the open file is now (its size may have changed since it was
// opened).
FileFacts LookUpOpenFile(std::FILE *file);

// Opens path for reading bytes, so that the file may still be renamed,
// truncated or removed by others while it is read. Null on failure, with
// *reason and *missing (the file does not exist) set.
std::FILE *OpenForReading(const std::string &path, std::string *reason,
                          bool *missing);

// A file the lister opened itself, to look at before anything else uses
// it: the system's handle (a descriptor; on Windows a HANDLE), or -1.
struct HeldFile {
  std::intptr_t handle = -1;
  FileFacts facts;
};

enum class HoldMode {
  kRead,
  kReadWrite,
  kCreate,  // a new file, read and written; nothing may be at the path
};

enum class HoldResult {
  kHeld,
  kMissing,
  kExists,      // kCreate: a name is there already (a dangling link too)
  kLink,        // a symbolic link (on Windows any reparse point)
  kNotRegular,  // a folder, a FIFO, a device: file->facts says which
  kNameTooLong,
  kFailed,  // *reason says why
};

// Opens path itself, never what a symbolic link there names, without
// waiting (a FIFO's open returns at once), and keeps the file open only
// when it is a regular file. Its handle is never one of the standard
// streams'.
HoldResult HoldFile(const std::string &path, HoldMode mode, HeldFile *file,
                    std::string *reason);

// Reads up to size bytes of a held file from offset; false on an error.
bool ReadHeld(const HeldFile &file, std::uint64_t offset, char *buffer,
              std::size_t size, std::size_t *count);

// Closes a held file (nothing when it is not held).
void ReleaseHeld(HeldFile *file);

// Writes size bytes at offset of a held file opened to be written; false,
// with *reason saying why (no room, say), on failure.
bool WriteHeld(const HeldFile &file, std::uint64_t offset, const char *bytes,
               std::size_t size, std::string *reason);

// The folder where the system keeps temporary files: TMPDIR (else /tmp);
// on Windows, what GetTempPath gives.
std::string TemporaryFolder();

// Makes a new file in TemporaryFolder(), read and written through file,
// that only this process can reach (no name leads to it, or only one made
// for this process alone) and that the system removes once it is closed
// or the process ends, however it ends. False on failure, with *reason.
bool MakeTemporaryFile(HeldFile *file, std::string *reason);

// Whether this process may make and remove files in path's folder (where
// the system cannot tell beforehand, true).
bool FolderWritable(const std::string &path);

// The system's words for an error number it gave (errno; on Windows
// GetLastError's code).
std::string SystemErrorText(int error);

// Puts text at path whole or not at all: it goes into a new file in path's
// folder, made for this write alone, is flushed to the disk, and the new
// file is renamed over path. A symbolic link at path is replaced by the
// file, never followed. On failure, whatever was at path stays as it was,
// the new file is removed, and *reason gives the system's reason.
bool ReplaceFileWhole(const std::string &path, std::string_view text,
                      std::string *reason);

// Lets the next read of file try again after it found the end, so that a
// followed log is read on as it grows.
void ForgetEndOfFile(std::FILE *file);

// Waits a short while before the log is looked at again.
void PauseBeforeLookingAgain();

// For a stream (a pipe, a FIFO, a terminal) that is followed: reads what is
// there, at most size bytes, waiting only when nothing is; stdio's buffer
// is not used, so that BytesWaiting sees every byte not yet read.
enum class StreamRead { kBytes, kEnd, kInterrupted, kError };
StreamRead ReadSome(std::FILE *file, char *buffer, std::size_t size,
                    std::size_t *count, std::string *reason);

// True when a read of the stream would not wait: bytes, its end or an error
// are there. Waits for at most the pause of PauseBeforeLookingAgain.
bool StreamReady(std::FILE *file, bool wait);

// Moves where the next read of file begins to offset; false when it cannot.
bool SeekTo(std::FILE *file, std::uint64_t offset);

// Reads up to size bytes of the open file from offset, without moving where
// the next read of file begins. False when they cannot be read.
bool ReadAt(std::FILE *file, std::uint64_t offset, char *buffer,
            std::size_t size, std::size_t *count);

}  // namespace kyv_lister

#endif
