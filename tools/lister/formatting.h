// A session's values as text, and text from a log made safe for the
// output it goes into.
#ifndef KYV_TOOLS_LISTER_FORMATTING_H
#define KYV_TOOLS_LISTER_FORMATTING_H

#include <cstdint>
#include <string>
#include <string_view>

namespace kyv_lister {

// Hours (as many as it takes), minutes and seconds: "0:04:28", "-0:00:05".
std::string FormatDuration(int64_t seconds);

// "in", "out", or "?" for a direction the library never writes.
const char *DirectionName(char direction);

// Control characters shown as C escapes, so that a listing line stays one
// line.
std::string EscapeForText(std::string_view s);

// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string QuoteForCsv(std::string_view s);

// A JSON string; bytes from 128 up are read as Latin-1, so the output is
// valid UTF-8 whatever code page the log was written in.
std::string QuoteForJson(std::string_view s);

}  // namespace kyv_lister

#endif
