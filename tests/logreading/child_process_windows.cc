/*
 * Builds a changed copy of the environment block, starts the program with it and waits for the
 * exit code, leaving this process's own "TZ" alone.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstring>

#include "child_process.h"

namespace kyv_test {
namespace {

// Windows ignores case in variable names, so "tz=" must go too.
bool IsZoneEntry(const char *entry) {
  return (entry[0] == 'T' || entry[0] == 't') &&
         (entry[1] == 'Z' || entry[1] == 'z') && entry[2] == '=';
}

// This process's environment block without "TZ", plus "TZ" = tz.
std::string EnvironmentWith(const char *tz) {
  std::string block;
  LPCH current = GetEnvironmentStringsA();
  if (current != nullptr) {
    // The entries lie end to end, each closed by a zero, and an empty one ends the block.
    for (const char *entry = current; *entry != '\0';
         entry += std::strlen(entry) + 1) {
      if (!IsZoneEntry(entry)) block.append(entry).push_back('\0');
    }
    FreeEnvironmentStringsA(current);
  }
  if (tz != nullptr) block.append("TZ=").append(tz).push_back('\0');
  // This second zero ends the block.
  block.push_back('\0');
  return block;
}

}  // namespace

int RunWithZoneVariable(const std::string &program, const std::string &argument,
                        const char *tz) {
  std::string environment = EnvironmentWith(tz);
  // The quotes keep a path or argument with spaces in one piece.
  std::string command_line = '"' + program + "\" \"" + argument + '"';
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr,
                      FALSE, 0, environment.data(), nullptr, &startup,
                      &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  const BOOL known = GetExitCodeProcess(process.hProcess, &code);
  // Both handles belong to the caller and are closed even when the code could not be read.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return known ? static_cast<int>(code) : -1;
}

}  // namespace kyv_test
