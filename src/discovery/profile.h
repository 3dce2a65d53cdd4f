// The stand-in for the profile functions where there are none: one key of
// an INI-style file held in memory, read and written with the rules that a
// Windows user of such files expects:
//
//   ; Quenrix settings
//   [PathNames]
//   LogFileName = E:\LOGS\X.LOG
//
// - A section begins at a line "[name]" and runs to the next such line.
//   Section and key names compare without regard to case; only the first
//   section of a name counts, and the first key of a name within it.
// - A key line is "key=value". Blanks around the key and around the value
//   are dropped, and a value in a matching pair of quotes (" or ') loses
//   them.
// - Lines beginning with ";", lines without "=" and lines before the first
//   section are passed over. Lines end with CR LF or LF; a NUL ends the
//   content of its line. A UTF-8 byte-order mark at the start is passed
//   over.
#ifndef KYV_DISCOVERY_PROFILE_H
#define KYV_DISCOVERY_PROFILE_H

#include <cstddef>

namespace kyv {

// GetPrivateProfileString over the file [text, text + size): copies the
// value of key in section, or fallback when the section or the key is
// missing, into buffer, cut to capacity - 1 characters and terminated.
// Returns the number of characters stored; capacity 0 stores nothing.
// REQUIRES: text not null, also when size is 0; section, key and fallback
// terminated.
std::size_t ReadProfileValue(const char *text, std::size_t size,
                             const char *section, const char *key,
                             const char *fallback, char *buffer,
                             std::size_t capacity);

// Takes the new file's bytes piece by piece; false stops the writing.
struct ByteSink {
  bool (*write)(void *context, const char *bytes, std::size_t size);
  void *context;
};

// Gives sink the file [text, text + size) with key set to value in
// section. The value is replaced in place; a missing key goes after the
// last line of its section that is neither blank nor a comment (after the
// section's line when there is none); a missing section goes at the end of
// the file. Every other byte comes through unchanged. Added lines end as
// the file's first line does (CR LF when it has no line end), and a file
// whose last line had no line end still ends without one.
// Returns false when sink refused a piece, or when section, key or value
// hold a CR or LF (such a line would not read back as written).
// REQUIRES: text not null, also when size is 0; section, key and value
// terminated.
bool WriteProfileValue(const char *text, std::size_t size, const char *section,
                       const char *key, const char *value, ByteSink sink);

}  // namespace kyv

#endif
