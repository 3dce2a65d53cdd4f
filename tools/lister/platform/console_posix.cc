#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <utility>

#include "lister/platform/console.h"

namespace kyv_lister {
namespace {

// The Linux stand-in reads the registry from this file.
constexpr char kRegistryFileVariable[] = "KYV_REGISTRY_FILE";
constexpr char kDefaultRegistryFile[] = "/etc/kyv/registry.reg";

StopFlag *g_stop_flag = nullptr;

extern "C" void SetStopFlag(int) { *g_stop_flag = 1; }

}  // namespace

void PrepareStandardStreams() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> CommandLineArguments(int argc, char **argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void StopOnSignals(StopFlag *flag) {
  g_stop_flag = flag;
  struct sigaction action {};
  action.sa_handler = SetStopFlag;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking open or read returns
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool OutputPipeClosed(std::FILE *, int error) { return error == EPIPE; }

// A pipe whose readers are gone polls as POLLERR, a socket or a terminal
// hung up as POLLHUP; a file never does.
bool OutputReaderGone(std::FILE *out) {
  struct pollfd fd = {fileno(out), 0, 0};
  return poll(&fd, 1, 0) == 1 && (fd.revents & (POLLERR | POLLHUP)) != 0;
}

void StopAsIfInterrupted() {
  // To the process: only the threads that take SIGINT (the main one) run
  // its handler.
  kill(getpid(), SIGINT);
}

std::thread StartBackgroundThread(std::function<void()> fn) {
  // The new thread inherits the mask that is in force while it is made.
  sigset_t stop_signals, before;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, &before);
  std::thread thread(std::move(fn));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::string RegistryKeySource(const char *key) {
  const char *file = std::getenv(kRegistryFileVariable);
  if (file == nullptr || *file == '\0') file = kDefaultRegistryFile;
  return std::string("the registry key ") + key + " in the registry file " +
         file;
}

}  // namespace kyv_lister
