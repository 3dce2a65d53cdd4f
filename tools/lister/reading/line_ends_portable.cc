// Where the machine has no vector instructions the conversion uses, the
// word at a time version is the fastest.
#include "lister/reading/line_ends.h"

namespace kyv_lister {
namespace {

constexpr LineEndConverter kConverters[] = {
    {"words", ConvertLineEndsWords},
    {"bytes", ConvertLineEndsBytes},
};

}  // namespace

std::span<const LineEndConverter> LineEndConverters() { return kConverters; }

std::size_t ConvertLineEnds(const char *p, std::size_t n, char *out,
                            LineEndState *state) {
  return ConvertLineEndsWords(p, n, out, state);
}

}  // namespace kyv_lister
