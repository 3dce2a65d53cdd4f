// genlog's standard output, one implementation per platform:
// standard_output_posix.cc, standard_output_windows.cc.
#ifndef KYV_TOOLS_LOGGEN_STANDARD_OUTPUT_H
#define KYV_TOOLS_LOGGEN_STANDARD_OUTPUT_H

namespace kyv_loggen {

// Called before the first write: standard output then carries the bytes as
// they are (on Windows, no line feed becomes CR LF), so that a log is the
// same on every platform.
void MakeStandardOutputBinary();

}  // namespace kyv_loggen

#endif
