#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// These need windows.h first.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <utility>

#include "host/wide_text.h"
#include "lister/platform/console.h"

namespace kyv_lister {

using kyv_host::Utf8FromWide;
using kyv_host::WideFromUtf8;

namespace {

// The C library's buffer for standard output when it is not a console.
constexpr std::size_t kOutputBufferSize = 64 * 1024;

// A real console, which GetConsoleMode knows; the C library's _isatty also
// takes NUL, a printer port and every other character device for one.
bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

// Both streams carry the bytes as they are, the same as on other systems.
// Standard output is written in large pieces, unless it is a console,
// where each line is shown as it is written.
void PrepareStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  if (IsConsole(STD_OUTPUT_HANDLE)) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  } else {
    std::setvbuf(stdout, nullptr, _IOFBF, kOutputBufferSize);
  }
}

std::vector<std::string> CommandLineArguments(int argc, char **argv) {
  int count = 0;
  wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return args;
}

namespace {

StopFlag *g_stop_flag = nullptr;

extern "C" void SetStopFlag(int signal) {
  *g_stop_flag = 1;
  std::signal(signal, SetStopFlag);  // the C library resets it each time
}

HANDLE HandleOf(std::FILE *file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

bool IsPipe(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_PIPE; }

// What WriteFile says of a pipe whose reader is gone.
bool IsClosedPipeError(DWORD error) {
  return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
         error == ERROR_PIPE_NOT_CONNECTED;
}

// A write of no bytes to a pipe whose reader is gone fails, and to any
// other pipe of bytes writes nothing. In a pipe of messages it would be an
// empty message: such a pipe is not asked. (The write end of an anonymous
// pipe may not be allowed to say which it is: it is a pipe of bytes.)
bool PipeReaderGone(HANDLE pipe) {
  DWORD flags = 0;
  if (GetNamedPipeInfo(pipe, &flags, nullptr, nullptr, nullptr) &&
      (flags & PIPE_TYPE_MESSAGE) != 0) {
    return false;
  }
  DWORD written = 0;
  return !WriteFile(pipe, "", 0, &written, nullptr) &&
         IsClosedPipeError(GetLastError());
}

}  // namespace

// A write to a pipe whose reader is gone fails in msvcrt with EPIPE
// (ERROR_BROKEN_PIPE) or EINVAL (ERROR_NO_DATA), and under Wine at times
// with EBADF (ERROR_INVALID_HANDLE) while the handle is the pipe's still.
bool OutputPipeClosed(std::FILE *out, int error) {
  const DWORD system_error = GetLastError();
  const HANDLE handle = HandleOf(out);
  if (!IsPipe(handle)) return error == EPIPE;
  return error == EPIPE || error == EINVAL || error == EBADF ||
         IsClosedPipeError(system_error) || PipeReaderGone(handle);
}

bool OutputReaderGone(std::FILE *out) {
  const HANDLE handle = HandleOf(out);
  return IsPipe(handle) && PipeReaderGone(handle);
}

void StopOnSignals(StopFlag *flag) {
  g_stop_flag = flag;
  std::signal(SIGINT, SetStopFlag);
  std::signal(SIGTERM, SetStopFlag);
  std::signal(SIGBREAK, SetStopFlag);
}

void StopAsIfInterrupted() {
  // The C runtime runs a console's Ctrl-C handler on a thread of its own
  // too; the flag is set the same way.
  if (g_stop_flag != nullptr) *g_stop_flag = 1;
}

std::thread StartBackgroundThread(std::function<void()> fn) {
  return std::thread(std::move(fn));
}

bool StandardInputIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }
bool StandardOutputIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }
bool StandardErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

std::string RegistryKeySource(const char *key) {
  return std::string("the registry key ") + key;
}

}  // namespace kyv_lister
