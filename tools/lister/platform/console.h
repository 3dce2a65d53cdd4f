// What the lister needs of its standard streams and command line, one
// implementation per platform: console_posix.cc, console_windows.cc.
#ifndef KYV_TOOLS_LISTER_PLATFORM_CONSOLE_H
#define KYV_TOOLS_LISTER_PLATFORM_CONSOLE_H

#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kyv_lister {

// Called first in main: standard input and output carry bytes as they are
// (no text mode); standard output is buffered unless it is a terminal,
// where each line shows as it is written; a write to a closed pipe, or one
// past the size limit of files (ulimit -f), fails as a write error instead
// of ending the process unannounced.
void PrepareStandardStreams();

// The program's arguments in UTF-8, the program's name first. On Windows
// they are taken from the wide-character command line, so that a file name
// in any characters arrives whole.
std::vector<std::string> CommandLineArguments(int argc, char **argv);

// Set by a signal handler and read by every thread of the run: a lock-free
// atomic is safe for both.
using StopFlag = std::atomic<int>;
static_assert(StopFlag::is_always_lock_free);

// From now on SIGINT and SIGTERM (Ctrl-C, Ctrl-Break) set *flag instead of
// ending the program, and interrupt any wait (an open, a read), so that
// the run can end as it chooses.
void StopOnSignals(StopFlag *flag);

// True when the write to out that just failed with error (errno) failed
// because the reader closed the pipe.
bool OutputPipeClosed(std::FILE *out, int error);

// True when out is a pipe (or a socket, a terminal) whose reader has gone,
// told without writing a byte: a run that waits for more to write (a
// followed log) ends at once. False when the system cannot tell.
bool OutputReaderGone(std::FILE *out);

// Ends the run's wait as SIGINT would, from any thread: the flag that
// StopOnSignals was given is set on the thread that set it up.
void StopAsIfInterrupted();

// Runs fn on a thread of its own that never takes SIGINT or SIGTERM, so
// that their flag is only ever set on the thread that reads it.
std::thread StartBackgroundThread(std::function<void()> fn);

// A terminal, or on Windows a console (not NUL or another device).
bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

// Where --auto's registry key is read from, for its messages.
std::string RegistryKeySource(const char *key);

}  // namespace kyv_lister

#endif
