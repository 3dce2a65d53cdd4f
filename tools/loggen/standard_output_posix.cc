#include "loggen/standard_output.h"

namespace kyv_loggen {

// Standard output has no text mode here.
void MakeStandardOutputBinary() {}

}  // namespace kyv_loggen
