#include "lister/reports/html_text.h"

#include "lister/common/formatting.h"

namespace kyv_lister {
namespace {

// What a cut text ends in.
constexpr char kCutMark[] = "\xe2\x80\xa6";  // U+2026, an ellipsis

}  // namespace

std::string Count(uint64_t n) { return std::to_string(n); }

std::size_t UnitAt(std::string_view text, std::size_t at, std::size_t *shown) {
  *shown = 1;
  if (text[at] == '&') {
    const std::size_t end = text.find(';', at);
    return end == text.npos ? 1 : end - at + 1;
  }
  if (text[at] == '\\' && at + 1 < text.size()) {
    *shown = text[at + 1] == 'x' && at + 3 < text.size() ? 4 : 2;
    return *shown;
  }
  std::size_t n = 1;
  while (at + n < text.size() &&
         (static_cast<unsigned char>(text[at + n]) & 0xc0) == 0x80) {
    ++n;
  }
  return n;
}

std::string EscapeForHtml(std::string_view s) {
  std::string out;
  for (const char ch : EscapeForText(s)) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:  // valid UTF-8: EscapeForText made it so
        out += ch;
    }
  }
  return out;
}

std::string CutForHtml(std::string_view s, std::size_t max) {
  const std::string escaped = EscapeForHtml(s);
  // kept: the bytes of the whole units that leave room for the mark.
  std::size_t shown = 0, kept = 0;
  for (std::size_t at = 0, n = 0; at < escaped.size(); at += n) {
    std::size_t unit_shown;
    n = UnitAt(escaped, at, &unit_shown);
    shown += unit_shown;
    if (shown > max) return escaped.substr(0, kept) + kCutMark;
    if (shown < max) kept = at + n;
  }
  return escaped;
}

}  // namespace kyv_lister
