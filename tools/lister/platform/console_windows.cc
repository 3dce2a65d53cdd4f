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

volatile std::sig_atomic_t *g_stop_flag = nullptr;

extern "C" void SetStopFlag(int signal) {
  *g_stop_flag = 1;
  std::signal(signal, SetStopFlag);  // the C library resets it each time
}

}  // namespace

// msvcrt gives a write to a pipe whose reader is gone EINVAL, not EPIPE.
bool OutputPipeClosed(int error) {
  return error == EPIPE ||
         (error == EINVAL &&
          GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE);
}

void StopOnSignals(volatile std::sig_atomic_t *flag) {
  g_stop_flag = flag;
  std::signal(SIGINT, SetStopFlag);
  std::signal(SIGTERM, SetStopFlag);
  std::signal(SIGBREAK, SetStopFlag);
}

bool StandardInputIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }
bool StandardOutputIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }
bool StandardErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

std::string RegistryKeySource(const char *key) {
  return std::string("the registry key ") + key;
}

}  // namespace kyv_lister
