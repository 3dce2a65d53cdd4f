// Text as the HTML report writes it: escaped, cut to a width, counted.
#ifndef KYV_TOOLS_LISTER_REPORTS_HTML_TEXT_H
#define KYV_TOOLS_LISTER_REPORTS_HTML_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kyv_lister {

// UTF-8 text (a log's, made so as it was read; a file name as the system
// gives it) as HTML character data or an attribute value: markup characters
// as references, controls and bytes that are not valid UTF-8 as C escapes
// (EscapeForText), never re-read in another charset.
std::string EscapeForHtml(std::string_view s);

// s escaped as EscapeForHtml does, then cut to at most max characters as
// shown, the last of them an ellipsis: a character reference counts as
// one, a C escape as its length, and neither is ever split.
// REQUIRES: max >= 1.
std::string CutForHtml(std::string_view s, std::size_t max);

// The bytes of the escaped text's unit at at, and in *shown the characters
// it shows: a character reference shows one, a C escape its own length, a
// UTF-8 sequence one.
std::size_t UnitAt(std::string_view text, std::size_t at, std::size_t *shown);

// A count as a figure.
std::string Count(uint64_t n);

}  // namespace kyv_lister

#endif
