// Synthetic Quenrix logs for tests and benchmarks: realistic ones, with the
// quirks a real log has, and adversarial ones that push each forward search
// of the session scanner to its limit. The same kind and seed give the same
// bytes on every platform.
#ifndef KYV_TOOLS_LOGGEN_LOG_GENERATOR_H
#define KYV_TOOLS_LOGGEN_LOG_GENERATOR_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace kyv_loggen {

enum class LogKind {
  kRealistic,        // dialled and answered calls, both answer forms, busy
                     // lines, failed dials, sessions without end lines, long
                     // sessions, blanks around end numbers; CR LF line ends
  kNoRemote,         // as realistic, but no "Remote " line anywhere
  kDialWithoutBar,   // dial lines without "|", and none anywhere else
  kEndWithoutSlash,  // end lines without "/", and none anywhere else
  kHugeLine,         // realistic sessions with one stamped line of nine
                     // tenths of the size after the first twentieth
  kNotALog,          // lines of words, none stamped
  kEmptyLines,       // realistic entries between runs of empty lines (bare
                     // line feeds), as a run of NULs becomes in the lister;
                     // three quarters of the bytes are line feeds
  kOneCharLines,     // realistic entries between runs of one-character
                     // lines; three quarters of the bytes are such lines
};

const char *KindName(LogKind kind);

// Appends a log's entries one at a time: a call, a failed dial, a busy line.
class LogGenerator {
 public:
  LogGenerator(LogKind kind, uint32_t seed);
  void AppendEntry(std::string *out);

 private:
  void Entry(std::string *out);
  uint32_t Next();
  uint32_t Below(uint32_t n) { return Next() % n; }
  void Line(std::string *out, const std::string &message);
  void Advance(uint32_t lo, uint32_t hi);
  void Body(std::string *out, bool end_line, bool blanks, bool long_session);
  std::string Address(uint32_t node) const;

  LogKind kind_;
  uint32_t state_;
  // Position in the calendar: the log has no year.
  uint32_t month_ = 1;
  uint32_t day_ = 1;
  uint32_t second_of_day_ = 8 * 3600;
};

// A whole log of at least size bytes (one entry more than fits).
std::string GenerateLog(LogKind kind, std::size_t size, uint32_t seed = 1);

}  // namespace kyv_loggen

#endif
