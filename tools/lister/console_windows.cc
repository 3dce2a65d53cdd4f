/*
 * Reads raw bytes from standard input, takes the arguments as UTF-8 and tells whether each stream
 * is a terminal, on Windows.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// These need windows.h first.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "host/wide_text.h"
#include "lister/console.h"

namespace kyv_lister {

using kyv_host::Utf8FromWide;
using kyv_host::WideFromUtf8;

// In text mode the C runtime would turn CR LF into LF and take Ctrl-Z as the end of input.
void PrepareStandardStreams() { _setmode(_fileno(stdin), _O_BINARY); }

std::vector<std::string> CommandLineArguments(int argc, char **argv) {
  int count = 0;
  wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // Only when the wide line cannot be split: argv holds the arguments in a narrow code page.
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return args;
}

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }
bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }
bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::string RegistryKeySource(const char *key) {
  return std::string("the registry key ") + key;
}

}  // namespace kyv_lister
