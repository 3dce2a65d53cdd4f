#include "lister/common/formatting.h"

#include <cstring>

#include "lister/common/charset.h"

namespace kyv_lister {
namespace {

// A control byte: C0, DEL, and the C1 controls' bytes (of a text that is
// not UTF-8).
bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0);
}

// The C1 controls, U+0080 to U+009F: commands to a terminal too.
bool IsC1Control(uint32_t code) { return code >= 0x80 && code < 0xa0; }

// A text whose first byte would make a spreadsheet compute it.
bool LooksLikeFormula(std::string_view s) {
  if (s.empty()) return false;
  switch (s[0]) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
      return true;
    default:
      return false;
  }
}

// Whether a CSV field must stand in quotes.
bool NeedsQuotes(std::string_view s) {
  for (const char c : s) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

constexpr char kHexDigits[] = "0123456789abcdef";

// Which bytes an output writes as they are, in every place: a table, so
// that a text's run of them is found a byte a step and copied at once.
struct PlainBytes {
  bool plain[256];
};

// Printable ASCII, but for the bytes named.
constexpr PlainBytes PrintableBut(const char *named) {
  PlainBytes bytes{};
  for (int c = 0x20; c < 0x7f; ++c) bytes.plain[c] = true;
  for (; *named != '\0'; ++named) {
    bytes.plain[static_cast<unsigned char>(*named)] = false;
  }
  return bytes;
}

constexpr PlainBytes kTextPlain = PrintableBut("");
constexpr PlainBytes kJsonPlain = PrintableBut("\"\\");
// CSV quotes a field for a comma, a quote or a line end, and checks UTF-8
// from 128 up; its other controls (but those) stand as they are.
constexpr PlainBytes kCsvPlain = [] {
  PlainBytes bytes = PrintableBut(",\"");
  for (int c = 0; c < 0x20; ++c) bytes.plain[c] = c != '\r' && c != '\n';
  bytes.plain[0x7f] = true;
  return bytes;
}();

// The length of the run of plain bytes from s[at] on.
std::size_t PlainRun(std::string_view s, std::size_t at,
                     const PlainBytes &bytes) {
  std::size_t end = at;
  while (end < s.size() && bytes.plain[static_cast<unsigned char>(s[end])]) {
    ++end;
  }
  return end - at;
}

// The run of plain bytes at s[*at] copied to out; *at moved past it.
char *CopyPlainRun(std::string_view s, std::size_t *at, const PlainBytes &bytes,
                   char *out) {
  const std::size_t n = PlainRun(s, *at, bytes);
  std::memcpy(out, s.data() + *at, n);
  *at += n;
  return out + n;
}

// "00" to "99", two digits a pair.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "7475767778798081828384858687888990919293949596979899";

// 1 to 4 digits of a value below 10000, without leading zeros.
char *WriteUpToFourDigits(unsigned value, char *out) {
  const unsigned high = value / 100;
  const unsigned low = value % 100;
  if (high != 0) {
    if (high >= 10) *out++ = kDigitPairs[high * 2];
    *out++ = kDigitPairs[high * 2 + 1];
    *out++ = kDigitPairs[low * 2];
  } else if (low >= 10) {
    *out++ = kDigitPairs[low * 2];
  }
  *out++ = kDigitPairs[low * 2 + 1];
  return out;
}

// Exactly four digits of a value below 10000.
char *WriteFourDigits(unsigned value, char *out) {
  std::memcpy(out, kDigitPairs + value / 100 * 2, 2);
  std::memcpy(out + 2, kDigitPairs + value % 100 * 2, 2);
  return out + 4;
}

// Unsigned digits, most significant first, two at a time from the right,
// straight into out once their count is known. A listing's numbers are
// mostly below 10^8: those go four digits at a time, with no count.
char *WriteDigits(uint64_t value, char *out) {
  if (value < 10000) return WriteUpToFourDigits(unsigned(value), out);
  if (value < 100000000) {
    out = WriteUpToFourDigits(unsigned(value / 10000), out);
    return WriteFourDigits(unsigned(value % 10000), out);
  }
  std::size_t n = 1;
  for (uint64_t ten = 10; n < 20 && value >= ten; ten *= 10) ++n;
  char *at = out + n;
  while (value >= 100) {
    const auto pair = std::size_t(value % 100) * 2;
    value /= 100;
    *--at = kDigitPairs[pair + 1];
    *--at = kDigitPairs[pair];
  }
  if (value >= 10) {
    const auto pair = std::size_t(value) * 2;
    *--at = kDigitPairs[pair + 1];
    *--at = kDigitPairs[pair];
  } else {
    *--at = char('0' + value);
  }
  return out + n;
}

// Two digits, with a leading zero.
char *WriteTwoDigits(unsigned value, char *out) {
  *out++ = char('0' + value / 10 % 10);
  *out++ = char('0' + value % 10);
  return out;
}

// A byte of text as it is, or, when it is a control, as \xNN (CR, LF and
// tab as \r, \n and \t).
char *WriteEscapedByte(char ch, char *out) {
  const auto c = static_cast<unsigned char>(ch);
  if (!IsControl(c)) {
    *out++ = ch;
    return out;
  }
  *out++ = '\\';
  switch (c) {
    case '\r':
      *out++ = 'r';
      break;
    case '\n':
      *out++ = 'n';
      break;
    case '\t':
      *out++ = 't';
      break;
    default:
      *out++ = 'x';
      *out++ = kHexDigits[c >> 4];
      *out++ = kHexDigits[c & 0xf];
  }
  return out;
}

// The length of the well-formed UTF-8 character at s's start when it is
// U+00A0 or above (no control), else 0.
std::size_t PrintableUtf8Length(std::string_view s) {
  static constexpr uint32_t kLeast[] = {0, 0, 0xa0, 0x800, 0x10000};
  const auto lead = static_cast<unsigned char>(s[0]);
  std::size_t n = 0;
  uint32_t code = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    n = 2;
    code = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    n = 3;
    code = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    n = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xc0u) != 0x80u) return 0;
    code = code << 6 | (c & 0x3fu);
  }
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  return code >= kLeast[n] && code <= 0x10ffff && !surrogate ? n : 0;
}

template <std::size_t kMax, char *(*Write)(std::string_view, char *)>
std::string AsString(std::string_view s, std::size_t extra) {
  std::string out(kMax * s.size() + extra, '\0');
  out.resize(std::size_t(Write(s, out.data()) - out.data()));
  return out;
}

}  // namespace

char *WriteInt(int64_t value, char *out) {
  if (value < 0) {
    *out++ = '-';
    // In unsigned arithmetic, so that the most negative value has its
    // digits too.
    return WriteDigits(0 - uint64_t(value), out);
  }
  return WriteDigits(uint64_t(value), out);
}

char *WriteUnsigned(uint64_t value, char *out) {
  return WriteDigits(value, out);
}

char *WriteDuration(int64_t seconds, char *out) {
  const bool negative = seconds < 0;
  const uint64_t s = negative ? 0 - uint64_t(seconds) : uint64_t(seconds);
  if (negative) *out++ = '-';
  out = WriteDigits(s / 3600, out);
  *out++ = ':';
  out = WriteTwoDigits(unsigned(s / 60 % 60), out);
  *out++ = ':';
  return WriteTwoDigits(unsigned(s % 60), out);
}

std::string FormatDuration(int64_t seconds) {
  char text[kDurationTextMax];
  return std::string(text, WriteDuration(seconds, text));
}

char *WriteLeftAligned(std::string_view text, std::size_t width, char *out) {
  std::memcpy(out, text.data(), text.size());
  out += text.size();
  if (text.size() < width) {
    std::memset(out, ' ', width - text.size());
    out += width - text.size();
  }
  return out;
}

char *WriteRightAligned(std::string_view text, std::size_t width, char *out) {
  if (text.size() < width) {
    std::memset(out, ' ', width - text.size());
    out += width - text.size();
  }
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

std::size_t ShownLength(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++n;
  }
  return n;
}

const char *DirectionName(char direction) {
  switch (direction) {
    case 'I':
      return "in";
    case 'O':
      return "out";
    default:
      return "?";
  }
}

// "\xNN", the byte or the C1 control's code point.
char *WriteHexEscape(unsigned value, char *out) {
  *out++ = '\\';
  *out++ = 'x';
  *out++ = kHexDigits[value >> 4 & 0xf];
  *out++ = kHexDigits[value & 0xf];
  return out;
}

char *WriteEscapedForText(std::string_view s, char *out) {
  for (std::size_t at = 0; at < s.size();) {
    out = CopyPlainRun(s, &at, kTextPlain, out);
    if (at == s.size()) break;
    const auto c = static_cast<unsigned char>(s[at]);
    if (c < 0x80) {
      out = WriteEscapedByte(s[at++], out);
      continue;
    }
    uint32_t code;
    const std::size_t n = Utf8SequenceAt(s, at, &code);
    if (n == 0) {
      out = WriteHexEscape(c, out);
      ++at;
    } else if (IsC1Control(code)) {
      out = WriteHexEscape(unsigned(code), out);
      at += n;
    } else {
      std::memcpy(out, s.data() + at, n);
      out += n;
      at += n;
    }
  }
  return out;
}

char *WriteEscapedForMessage(std::string_view s, char *out) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t n = PrintableUtf8Length(s.substr(i));
    if (n == 0) {
      out = WriteEscapedByte(s[i++], out);
      continue;
    }
    std::memcpy(out, s.data() + i, n);
    out += n;
    i += n;
  }
  return out;
}

char *WriteValidUtf8(std::string_view s, char *out) {
  for (std::size_t at = 0; at < s.size();) {
    // ASCII is valid as it is.
    std::size_t ascii = at;
    while (ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80) {
      ++ascii;
    }
    std::memcpy(out, s.data() + at, ascii - at);
    out += ascii - at;
    at = ascii;
    if (at == s.size()) break;
    uint32_t code;
    const std::size_t n = Utf8SequenceAt(s, at, &code);
    if (n == 0) {
      std::memcpy(out, kReplacement, 3);
      out += 3;
      ++at;
    } else {
      std::memcpy(out, s.data() + at, n);
      out += n;
      at += n;
    }
  }
  return out;
}

std::string EscapeForText(std::string_view s) {
  return AsString<kEscapedPerByte, WriteEscapedForText>(s, 0);
}

std::string EscapeForMessage(std::string_view s) {
  return AsString<kEscapedPerByte, WriteEscapedForMessage>(s, 0);
}

std::string PaddedForText(std::string_view s, std::size_t width) {
  std::string text = EscapeForText(s);
  const std::size_t shown = ShownLength(text);
  if (shown < width) text.append(width - shown, ' ');
  return text;
}

char *WriteQuotedForCsv(std::string_view s, char *out) {
  // Most fields need neither quotes nor a check of their UTF-8.
  if (PlainRun(s, 0, kCsvPlain) == s.size() && !LooksLikeFormula(s)) {
    std::memcpy(out, s.data(), s.size());
    return out + s.size();
  }
  const bool quoted = NeedsQuotes(s);
  if (quoted) *out++ = '"';
  if (LooksLikeFormula(s)) *out++ = '\'';
  if (!quoted) return WriteValidUtf8(s, out);
  for (std::size_t from = 0; from <= s.size();) {
    std::size_t quote = s.find('"', from);
    if (quote == s.npos) quote = s.size();
    out = WriteValidUtf8(s.substr(from, quote - from), out);
    if (quote == s.size()) break;
    *out++ = '"';
    *out++ = '"';
    from = quote + 1;
  }
  *out++ = '"';
  return out;
}

std::string QuoteForCsv(std::string_view s) {
  return AsString<kCsvPerByte, WriteQuotedForCsv>(s, kCsvExtra);
}

char *WriteQuotedForJson(std::string_view s, char *out) {
  *out++ = '"';
  for (std::size_t at = 0; at < s.size();) {
    out = CopyPlainRun(s, &at, kJsonPlain, out);
    if (at == s.size()) break;
    const char ch = s[at];
    const auto c = static_cast<unsigned char>(ch);
    uint32_t code = c;
    const std::size_t n = c < 0x80 ? 1 : Utf8SequenceAt(s, at, &code);
    if (n == 0) {
      std::memcpy(out, "\\ufffd", 6);
      out += 6;
      ++at;
      continue;
    }
    at += n;
    if (ch == '"' || ch == '\\') {
      *out++ = '\\';
      *out++ = ch;
    } else if (code < 0x20 || code == 0x7f || IsC1Control(code)) {
      std::memcpy(out, "\\u00", 4);
      out[4] = kHexDigits[code >> 4 & 0xf];
      out[5] = kHexDigits[code & 0xf];
      out += 6;
    } else {
      std::memcpy(out, s.data() + at - n, n);
      out += n;
    }
  }
  *out++ = '"';
  return out;
}

std::string QuoteForJson(std::string_view s) {
  return AsString<kJsonPerByte, WriteQuotedForJson>(s, kJsonExtra);
}

}  // namespace kyv_lister
