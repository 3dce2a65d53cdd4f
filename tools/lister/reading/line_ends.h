// Line ends made CR LF, a block at a time: every line feed, with the run of
// CRs right before it, becomes one CR and a line feed; a CR elsewhere stays.
// "a\n" becomes "a\r\n", "a\r\r\n" becomes "a\r\n", "a\rb" stays as it is.
// A NUL byte is read as a line feed. CRs at the end of a block are held
// back until the next block shows whether a line feed follows them.
#ifndef KYV_TOOLS_LISTER_READING_LINE_ENDS_H
#define KYV_TOOLS_LISTER_READING_LINE_ENDS_H

#include <cstddef>
#include <span>

namespace kyv_lister {

// What a conversion carries from one block to the next, and what it saw.
struct LineEndState {
  // CRs at the end of the blocks so far, not yet written.
  std::size_t held_crs = 0;
  // Held CRs written once a byte of the line follows them, at most: a run
  // of CRs longer than a line is cut anyway, so no more need be kept.
  std::size_t held_written_max = 0;
  // Counted over the blocks, for the caller to read and reset: the NULs,
  // and whether any byte was changed (set wherever one was, and also for
  // two CRs in a row or CRs held over a block's end).
  std::size_t nuls = 0;
  bool changed = false;
};

// The bytes a version may write past the end of what it converts.
inline constexpr std::size_t kLineEndSlack = 64;

// Converts the n bytes at p into out and returns how many bytes it wrote.
// REQUIRES: out has room for 2 * n + min(state->held_crs,
// state->held_written_max) + kLineEndSlack bytes and does not overlap p. Reads
// only [p, p + n).
using ConvertLineEndsFunction = std::size_t (*)(const char *p, std::size_t n,
                                                char *out, LineEndState *state);

// The machine's fastest version.
std::size_t ConvertLineEnds(const char *p, std::size_t n, char *out,
                            LineEndState *state);

// A version, named for tests and benchmarks.
struct LineEndConverter {
  const char *name;
  ConvertLineEndsFunction convert;
};

// Every version this machine can run, the fastest first; the last two are
// the portable word at a time one and the byte at a time one.
std::span<const LineEndConverter> LineEndConverters();

// The portable versions: eight bytes at a time in a machine word, and a
// byte at a time (the reference).
std::size_t ConvertLineEndsWords(const char *p, std::size_t n, char *out,
                                 LineEndState *state);
std::size_t ConvertLineEndsBytes(const char *p, std::size_t n, char *out,
                                 LineEndState *state);

// Converts a byte at a time from p on: at least to until, and then on to
// the first byte after which no CR is pending (or to stop, holding the CRs
// at the end). Returns where it stopped and moves *out past what it wrote;
// the vector versions' slow path.
const char *ConvertBytesTo(const char *p, const char *until, const char *stop,
                           char **out, LineEndState *state);

}  // namespace kyv_lister

#endif
