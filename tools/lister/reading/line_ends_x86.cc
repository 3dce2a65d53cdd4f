// The x86 versions, chosen once for the processor the lister runs on.
#include "lister/reading/line_ends_x86.h"

namespace kyv_lister {
namespace {

// The order matters: ConvertersHere drops entries from the front by position, and ConvertLineEnds
// takes the first one left.
constexpr LineEndConverter kConverters[] = {
    {"avx2", ConvertLineEndsAvx2},
    {"ssse3", ConvertLineEndsSsse3},
    {"words", ConvertLineEndsWords},
    {"bytes", ConvertLineEndsBytes},
};

std::span<const LineEndConverter> ConvertersHere() {
  const std::span<const LineEndConverter> all(kConverters);
  if (__builtin_cpu_supports("avx2")) return all;
  // Without AVX2 the list starts at ssse3; without SSSE3 too, it starts at words, which needs
  // neither.
  return __builtin_cpu_supports("ssse3") ? all.subspan(1) : all.subspan(2);
}

}  // namespace

std::span<const LineEndConverter> LineEndConverters() {
  static const std::span<const LineEndConverter> here = ConvertersHere();
  return here;
}

std::size_t ConvertLineEnds(const char *p, std::size_t n, char *out,
                            LineEndState *state) {
  // Set once, on the first call, so later calls go straight through the pointer.
  static const ConvertLineEndsFunction fastest =
      LineEndConverters().front().convert;
  return fastest(p, n, out, state);
}

}  // namespace kyv_lister
