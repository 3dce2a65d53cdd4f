// Spans of time as a user writes them on the command line ("30d", "12h",
// "1d12h", "2w") and as the lister writes them back.
#ifndef KYV_TOOLS_LISTER_COMMON_SPANS_H
#define KYV_TOOLS_LISTER_COMMON_SPANS_H

#include <cstdint>
#include <string>
#include <string_view>

namespace kyv_lister {

// The longest span taken: a century is longer than any log.
inline constexpr int64_t kSpanMaxSeconds = int64_t{100} * 366 * 86400;

// Reads one or more parts, each a whole number and its unit: w (weeks),
// d (days), h (hours), m (minutes) or s (seconds): "30d", "1d12h", "90m".
// False for any other text, a span of 0 or one over kSpanMaxSeconds.
bool ParseSpan(std::string_view text, int64_t *seconds);

// The span in days, hours, minutes and seconds, the largest first and the
// empty ones left out: "30d", "1d12h", "45s"; "0s" for none. A negative
// span gets a "-".
std::string FormatSpan(int64_t seconds);

}  // namespace kyv_lister

#endif
