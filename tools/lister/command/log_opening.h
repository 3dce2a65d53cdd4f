// A log of the run opened and its format told, with the messages of a log
// that cannot be read.
#ifndef KYV_TOOLS_LISTER_COMMAND_LOG_OPENING_H
#define KYV_TOOLS_LISTER_COMMAND_LOG_OPENING_H

#include <string>

#include "lister/command/run_output.h"
#include "lister/platform/console.h"
#include "lister/reading/log_file.h"

namespace kyv_lister {

// Set by SIGINT and SIGTERM while a log is followed.
extern StopFlag g_stop_following;

// OpenLog's answer when a signal ended the wait; never an exit status.
constexpr int kExitStopped = -1;

// The log's name in messages.
std::string ShownName(const std::string &path);

// Opens the log at path into file; kExitStopped when a signal ended the
// wait.
int OpenLog(const Streams &io, const std::string &path, LogFile *file);

// Tells the log's format; a compressed log cannot be followed (it is never
// appended to).
int RecogniseLog(const Streams &io, const std::string &path, bool follow,
                 LogFile *file);

}  // namespace kyv_lister

#endif
