/*
 * Tells whether standard error is a terminal, where isatty gives 1.
 */
#include <unistd.h>

#include "lister/terminal.h"

namespace kyv_lister {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace kyv_lister
