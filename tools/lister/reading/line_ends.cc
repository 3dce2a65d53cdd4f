#include "lister/reading/line_ends.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "lister/reading/block_scan.h"
#include "words/word_bytes.h"

namespace kyv_lister {
namespace {

using kyv::HasZeroByte;
using kyv::kEveryByte;

// Writes the CRs before a byte of a line's text: the held ones, as many as
// are kept, and run more of this block.
char *WritePendingCrs(char *o, std::size_t run, LineEndState *state) {
  const std::size_t held = std::min(state->held_crs, state->held_written_max);
  std::memset(o, '\r', held + run);
  state->held_crs = 0;
  return o + held + run;
}

}  // namespace

const char *ConvertBytesTo(const char *p, const char *until, const char *stop,
                           char **out, LineEndState *state) {
  char *o = *out;
  std::size_t run = 0;  // CRs of this block since its last other byte
  for (; p < stop && (p < until || run != 0 || state->held_crs != 0); ++p) {
    const char c = *p;
    if (c == '\r') {
      ++run;
      continue;
    }
    if (c == '\n' || c == '\0') {
      if (c == '\0') ++state->nuls;
      state->changed |= c == '\0' || run != 1 || state->held_crs != 0;
      state->held_crs = 0;
      *o++ = '\r';
      *o++ = '\n';
    } else {
      o = WritePendingCrs(o, run, state);
      *o++ = c;
    }
    run = 0;
  }
  state->held_crs += run;
  *out = o;
  return p;
}

std::size_t ConvertLineEndsBytes(const char *p, std::size_t n, char *out,
                                 LineEndState *state) {
  char *o = out;
  ConvertBytesTo(p, p + n, p + n, &o, state);
  return std::size_t(o - out);
}

// Words that need no change are copied whole, words of line feeds or NULs
// alone written as CR LFs; the rest is converted a byte at a time.
std::size_t ConvertLineEndsWords(const char *p, std::size_t n, char *out,
                                 LineEndState *state) {
  constexpr std::size_t kWord = sizeof(uint64_t);
  constexpr char kCrLfs[2 * kWord + 1] = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
  char *o = out;
  const char *const stop = p + n;
  while (p < stop) {
    // With no CR pending the byte before p is not a CR.
    if (state->held_crs == 0 && std::size_t(stop - p) >= kWord) {
      uint64_t w;
      std::memcpy(&w, p, kWord);
      // A run of empty lines, or of NULs.
      if (w == kEveryByte * '\n' || w == 0) {
        if (w == 0) state->nuls += kWord;
        state->changed = true;
        std::memcpy(o, kCrLfs, 2 * kWord);
        o += 2 * kWord;
        p += kWord;
        continue;
      }
      const bool plain = (HasZeroByte(w ^ (kEveryByte * '\n')) |
                          HasZeroByte(w ^ (kEveryByte * '\r'))) == 0;
      if (HasZeroByte(w) == 0 && (plain || WordKeepsItsLineEnds(p))) {
        std::memcpy(o, p, kWord);
        o += kWord;
        p += kWord;
        continue;
      }
    }
    p = ConvertBytesTo(p, p + std::min(kWord, std::size_t(stop - p)), stop, &o,
                       state);
  }
  return std::size_t(o - out);
}

}  // namespace kyv_lister
