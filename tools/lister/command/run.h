// A run of the lister, from its arguments to its exit status: the options,
// the library loaded from beside the program, the logs walked one after
// the other into one report, the history.
#ifndef KYV_TOOLS_LISTER_COMMAND_RUN_H
#define KYV_TOOLS_LISTER_COMMAND_RUN_H

#include <cstdio>
#include <string>
#include <vector>

namespace kyv_lister {

// Runs the lister on args (args[0] the program's name): the listing and the
// reports go to out, messages to err. Returns the exit status.
int RunLister(const std::vector<std::string> &args, std::FILE *out,
              std::FILE *err);

}  // namespace kyv_lister

#endif
