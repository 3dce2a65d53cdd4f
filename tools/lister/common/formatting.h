// A session's values as text, and text from a log made safe for the
// output it goes into. The Write functions write into the caller's array,
// with no allocation, and return the end of what they wrote: a listing
// builds each line in place.
#ifndef KYV_TOOLS_LISTER_COMMON_FORMATTING_H
#define KYV_TOOLS_LISTER_COMMON_FORMATTING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kyv_lister {

// The most bytes each Write function writes: for a number, a duration, and
// per byte of text.
inline constexpr std::size_t kIntTextMax = 20;
inline constexpr std::size_t kDurationTextMax = 32;
inline constexpr std::size_t kEscapedPerByte = 4;  // "\x1b"
inline constexpr std::size_t kCsvPerByte = 3;      // U+FFFD
inline constexpr std::size_t kCsvExtra = 3;        // the guard, two quotes
inline constexpr std::size_t kJsonPerByte = 6;     // "\u00e9"
inline constexpr std::size_t kJsonExtra = 2;       // two quotes

// Decimal digits, a minus sign before them when negative.
char *WriteInt(int64_t value, char *out);
char *WriteUnsigned(uint64_t value, char *out);

// Hours (as many as it takes), minutes and seconds: "0:04:28", "-0:00:05".
char *WriteDuration(int64_t seconds, char *out);
std::string FormatDuration(int64_t seconds);

// The text, then blanks up to width bytes (left-aligned), or blanks first
// (right-aligned).
char *WriteLeftAligned(std::string_view text, std::size_t width, char *out);
char *WriteRightAligned(std::string_view text, std::size_t width, char *out);

// UTF-8 text as it is, a byte that is not valid UTF-8 as U+FFFD.
char *WriteValidUtf8(std::string_view s, char *out);

// The characters a UTF-8 text shows: its bytes but the continuation
// bytes (10xxxxxx), so that columns line up in characters.
std::size_t ShownLength(std::string_view text);

// "in", "out", or "?" for a direction the library never writes.
const char *DirectionName(char direction);

// UTF-8 text with its controls (0x00 to 0x1f, DEL, and the C1 controls
// U+0080 to U+009F) shown as \xNN, CR, LF and tab as \r, \n and \t, so
// that a listing line stays one line and nothing in it reaches a terminal
// as a command; a byte that is not valid UTF-8 is shown as \xNN too.
char *WriteEscapedForText(std::string_view s, char *out);
std::string EscapeForText(std::string_view s);

// The same for a message on standard error, which quotes names and words
// from files: a UTF-8 character from U+00A0 up (a file name's) is kept whole,
// every other byte goes as in WriteEscapedForText.
char *WriteEscapedForMessage(std::string_view s, char *out);
std::string EscapeForMessage(std::string_view s);

// s escaped as EscapeForText does, then blanks up to width characters, for
// a column of a table.
std::string PaddedForText(std::string_view s, std::size_t width);

// A CSV field, quoted when it holds a comma, a quote or a line end. A text
// that a spreadsheet would read as a formula (it begins with =, +, -, @, a
// tab or a CR) gets a ' before it. A byte that is not valid UTF-8 becomes
// U+FFFD.
char *WriteQuotedForCsv(std::string_view s, char *out);
std::string QuoteForCsv(std::string_view s);

// A JSON string of UTF-8 text, its controls (C1 too) as \u00NN; a byte
// that is not valid UTF-8 becomes \ufffd, so the output is always valid.
char *WriteQuotedForJson(std::string_view s, char *out);
std::string QuoteForJson(std::string_view s);

}  // namespace kyv_lister

#endif
