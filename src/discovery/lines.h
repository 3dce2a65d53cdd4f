// Line-by-line reading of a text file held in memory, shared by the parsers
// of the registry file and of the configuration file. A text is the range
// [begin, end) and may hold any byte, NUL included; nothing here reads
// outside it.
#ifndef KYV_DISCOVERY_LINES_H
#define KYV_DISCOVERY_LINES_H

namespace kyv {

struct TextLine {
  const char *begin;  // first character of the line
  const char *end;    // end of its content: before CR LF or LF, at a NUL
  const char *next;   // where the following line begins, or the text's end
  bool ended;         // the line is ended by a line feed
};

// The line that begins at p. A NUL ends the line's content; the rest of
// the line up to its line feed is stepped over.
// REQUIRES: p < end.
TextLine CutLine(const char *p, const char *end);

// The first character at or after p that is not a blank (space or tab), or
// end.
const char *SkipBlanks(const char *p, const char *end);

// The end of [begin, end) without its trailing blanks.
const char *TrimTrailingBlanks(const char *begin, const char *end);

// c with a to z made upper case; other bytes, 128 up included, as they are.
char FoldCase(char c);

// True when [begin, end) equals text, letters A to Z compared without
// regard to case.
bool EqualsIgnoringCase(const char *begin, const char *end, const char *text);

// The text between a line's "[" (its first character but blanks) and its
// last "]", as section and key names may hold brackets. False when the line
// has no such pair.
bool FindBracketed(const TextLine &line, const char **begin, const char **end);

// Where [begin, end) starts after a UTF-8 byte-order mark, if it has one.
const char *SkipByteOrderMark(const char *begin, const char *end);

}  // namespace kyv

#endif
