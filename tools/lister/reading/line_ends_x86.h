// The x86 versions of the line end conversion, each built for its
// instructions; line_ends_x86.cc chooses among them.
#ifndef KYV_TOOLS_LISTER_READING_LINE_ENDS_X86_H
#define KYV_TOOLS_LISTER_READING_LINE_ENDS_X86_H

#include "lister/reading/line_ends.h"

namespace kyv_lister {

// REQUIRES: the processor has AVX2.
std::size_t ConvertLineEndsAvx2(const char *p, std::size_t n, char *out,
                                LineEndState *state);

// REQUIRES: the processor has SSSE3.
std::size_t ConvertLineEndsSsse3(const char *p, std::size_t n, char *out,
                                 LineEndState *state);

}  // namespace kyv_lister

#endif
