// Runs a program in this process's environment with "TZ" changed.
#ifndef KYV_TESTS_TIMESTAMPS_CHILD_PROCESS_H
#define KYV_TESTS_TIMESTAMPS_CHILD_PROCESS_H

#include <string>

namespace kyv_test {

// Runs program with one argument and waits for it. Its environment is this
// process's without "TZ", plus "TZ" = tz when tz is not null. Returns the
// exit code, or -1 when the program could not be run.
int RunWithZoneVariable(const std::string &program, const std::string &argument,
                        const char *tz);

}  // namespace kyv_test

#endif
