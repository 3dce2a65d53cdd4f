// How the log's bytes from 128 up read (--charset), and UTF-8 as every
// output writes it: the log's text is made UTF-8 once, as it is read, by
// one rule; the outputs then escape by character, never by byte.
#ifndef KYV_TOOLS_LISTER_COMMON_CHARSET_H
#define KYV_TOOLS_LISTER_COMMON_CHARSET_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kyv_lister {

enum class Charset {
  kCp866,   // DOS Cyrillic, the code page of most FTN logs (the default)
  kCp437,   // the IBM PC's own
  kLatin1,  // ISO 8859-1: each byte its own code point
  kUtf8,    // already UTF-8; a byte that is not part of a valid sequence
            // reads as U+FFFD
};

inline constexpr Charset kDefaultCharset = Charset::kCp866;

// "cp866", "cp437", "latin1" or "utf-8" (also "utf8"); false for any
// other text.
bool ParseCharset(const char *text, Charset *charset);

// The charset's name as --charset takes it.
const char *CharsetName(Charset charset);

// The most bytes of UTF-8 that one byte of a log becomes.
inline constexpr std::size_t kUtf8PerByte = 3;

// The log's bytes as UTF-8, read by the charset.
std::string ToUtf8(std::string_view bytes, Charset charset);
// The same into out, which holds kUtf8PerByte bytes for each; returns the
// end of what it wrote.
char *WriteUtf8Of(std::string_view bytes, Charset charset, char *out);

// Bytes with nothing from 128 up, which every charset reads alike.
bool IsAscii(std::string_view bytes);

// The length of the valid UTF-8 sequence at s[at] (1 to 4) and its code
// point in *code; 0 when the bytes there are not one (a stray or missing
// continuation byte, an overlong form, a surrogate, past U+10FFFF).
// REQUIRES: at < s.size().
std::size_t Utf8SequenceAt(std::string_view s, std::size_t at, uint32_t *code);

bool IsValidUtf8(std::string_view s);

// A code point as UTF-8 into out; returns the end. REQUIRES: code is a
// scalar value (not a surrogate, at most U+10FFFF).
char *WriteUtf8(uint32_t code, char *out);

// The replacement character, U+FFFD, that stands for a byte that is not
// valid UTF-8.
inline constexpr char kReplacement[] = "\xef\xbf\xbd";

}  // namespace kyv_lister

#endif
