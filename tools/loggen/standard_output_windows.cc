/*
 * Switches the C runtime's standard output to binary mode on Windows.
 */
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "loggen/standard_output.h"

namespace kyv_loggen {

void MakeStandardOutputBinary() { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace kyv_loggen
