/*
 * Tells whether standard error is a terminal, where _isatty gives nonzero.
 */
#include <io.h>

#include <cstdio>

#include "lister/terminal.h"

namespace kyv_lister {

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace kyv_lister
