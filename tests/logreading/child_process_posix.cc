/*
 * Starts a program with a copy of this process's environment in which "TZ" is replaced or dropped,
 * then waits for its exit code.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "child_process.h"

namespace kyv_test {

int RunWithZoneVariable(const std::string &program, const std::string &argument,
                        const char *tz) {
  std::vector<std::string> variables;
  for (char **entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "TZ=", 3) != 0) variables.emplace_back(*entry);
  }
  if (tz != nullptr) variables.push_back(std::string("TZ=") + tz);
  // Filled only once variables is complete, since a growing vector could move the strings and
  // leave these pointers dangling.
  std::vector<char *> envp;
  for (std::string &v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  std::string path = program, arg = argument;
  char *argv[] = {path.data(), arg.data(), nullptr};
  pid_t child;
  if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, envp.data()) !=
      0) {
    return -1;
  }
  int status;
  // A signal can interrupt the wait, which is then repeated.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kyv_test
