/*
 * Converts log bytes from one of four charsets to UTF-8, and checks and decodes UTF-8 itself.
 * WriteUtf8Of does the conversion byte by byte: ASCII is copied, the single-byte charsets go
 * through a code point to WriteUtf8, and UTF-8 input goes through Utf8SequenceAt, which decides
 * between copying a sequence and replacing a byte. ToUtf8 wraps it with a buffer of its own.
 */
#include "lister/common/charset.h"

#include <cstring>

#include "words/word_bytes.h"

namespace kyv_lister {
namespace {

// The code points of bytes 0x80 to 0xff.
constexpr uint16_t kCp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418,
    0x0419, 0x041a, 0x041b, 0x041c, 0x041d, 0x041e, 0x041f, 0x0420, 0x0421,
    0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042a,
    0x042b, 0x042c, 0x042d, 0x042e, 0x042f, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043a, 0x043b, 0x043c,
    0x043d, 0x043e, 0x043f, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b,
    0x2510, 0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f,
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b, 0x256a, 0x2518,
    0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442,
    0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044a, 0x044b,
    0x044c, 0x044d, 0x044e, 0x044f, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407,
    0x0457, 0x040e, 0x045e, 0x00b0, 0x2219, 0x00b7, 0x221a, 0x2116, 0x00a4,
    0x25a0, 0x00a0,
};
// Indexed by the byte minus 0x80, like the table above. The 16-bit entries keep each character
// within three bytes of UTF-8, which kUtf8PerByte relies on.
constexpr uint16_t kCp437High[128] = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7, 0x00ea,
    0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5, 0x00c9, 0x00e6,
    0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9, 0x00ff, 0x00d6, 0x00dc,
    0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192, 0x00e1, 0x00ed, 0x00f3, 0x00fa,
    0x00f1, 0x00d1, 0x00aa, 0x00ba, 0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc,
    0x00a1, 0x00ab, 0x00bb, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b,
    0x2510, 0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f,
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b, 0x256a, 0x2518,
    0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580, 0x03b1, 0x00df, 0x0393,
    0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4, 0x03a6, 0x0398, 0x03a9, 0x03b4,
    0x221e, 0x03c6, 0x03b5, 0x2229, 0x2261, 0x00b1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00f7, 0x2248, 0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2,
    0x25a0, 0x00a0,
};

// Continuation bytes have 10 as their top two bits.
bool IsContinuation(unsigned char c) { return (c & 0xc0) == 0x80; }

}  // namespace

// Matches the whole name, case included, and leaves *charset as it was on false. The text goes to
// strcmp, so it must not be null.
bool ParseCharset(const char *text, Charset *charset) {
  const struct {
    const char *name;
    Charset charset;
  } names[] = {{"cp866", Charset::kCp866},
               {"cp437", Charset::kCp437},
               {"latin1", Charset::kLatin1},
               {"utf-8", Charset::kUtf8},
               {"utf8", Charset::kUtf8}};
  for (const auto &name : names) {
    if (std::strcmp(text, name.name) == 0) {
      *charset = name.charset;
      return true;
    }
  }
  return false;
}

const char *CharsetName(Charset charset) {
  switch (charset) {
    case Charset::kCp866:
      return "cp866";
    case Charset::kCp437:
      return "cp437";
    case Charset::kLatin1:
      return "latin1";
    case Charset::kUtf8:
      // Leaves the switch for the return below, which also serves a value outside the enum. With
      // no default label, a compiler can warn about a charset left out here.
      break;
  }
  return "utf-8";
}

bool IsAscii(std::string_view bytes) {
  // Eight bytes at a time: most remotes are ASCII, and each is asked once
  // a session.
  const char *p = bytes.data();
  std::size_t n = bytes.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t eight;
    // memcpy reads the eight bytes at any alignment, which a cast pointer could not.
    std::memcpy(&eight, p, 8);
    if ((eight & kyv::kHighBits) != 0) return false;
  }
  // The last bytes, at most seven, are tested one by one.
  for (; n > 0; ++p, --n) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

std::size_t Utf8SequenceAt(std::string_view s, std::size_t at, uint32_t *code) {
  const auto lead = static_cast<unsigned char>(s[at]);
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  std::size_t n;
  uint32_t value;
  uint32_t least;  // the smallest code point of this length: no overlong
  // 0xc0 and 0xc1 could only begin overlong forms and leads above 0xf4 only values past U+10FFFF,
  // so these, like a stray continuation byte, fall through to 0.
  if (lead >= 0xc2 && lead <= 0xdf) {
    n = 2, value = lead & 0x1fu, least = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    n = 3, value = lead & 0x0fu, least = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    n = 4, value = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  // With at below the size the subtraction cannot wrap, and a sequence cut off by the end of the
  // text counts as invalid.
  if (s.size() - at < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto c = static_cast<unsigned char>(s[at + i]);
    if (!IsContinuation(c)) return 0;
    // Each continuation byte adds six bits: 0xd0 0x90 starts as 0x10 and becomes 0x410.
    value = value << 6 | (c & 0x3fu);
  }
  // The lead byte alone does not rule these out: 0xe0 0x80 0x80 decodes to 0, below its least of
  // 0x800. *code is set only after this test.
  if (value < least || value > 0x10ffff ||
      (value >= 0xd800 && value <= 0xdfff)) {
    return 0;
  }
  *code = value;
  return n;
}

bool IsValidUtf8(std::string_view s) {
  uint32_t code;
  for (std::size_t at = 0, n; at < s.size(); at += n) {
    n = Utf8SequenceAt(s, at, &code);
    // This return also keeps the loop moving, as a length of 0 would leave at where it is.
    if (n == 0) return false;
  }
  return true;
}

// The inverse of Utf8SequenceAt: 0x410 becomes 0xd0 0x90. It writes one to four bytes with no
// terminator and checks neither the code nor the room in out.
char *WriteUtf8(uint32_t code, char *out) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xc0 | code >> 6);
    *out++ = static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    *out++ = static_cast<char>(0xe0 | code >> 12);
    *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3f));
    *out++ = static_cast<char>(0x80 | (code & 0x3f));
  } else {
    *out++ = static_cast<char>(0xf0 | code >> 18);
    *out++ = static_cast<char>(0x80 | (code >> 12 & 0x3f));
    *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3f));
    *out++ = static_cast<char>(0x80 | (code & 0x3f));
  }
  return out;
}

std::string ToUtf8(std::string_view bytes, Charset charset) {
  // Sized for the worst case, then cut to what was written.
  std::string out(bytes.size() * kUtf8PerByte, '\0');
  out.resize(std::size_t(WriteUtf8Of(bytes, charset, out.data()) - out.data()));
  return out;
}

char *WriteUtf8Of(std::string_view bytes, Charset charset, char *o) {
  for (std::size_t at = 0; at < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (c < 0x80) {
      *o++ = bytes[at++];
      continue;
    }
    // In this switch continue goes on to the next byte of the text, while break leads to the UTF-8
    // decoding below.
    switch (charset) {
      case Charset::kCp866:
        o = WriteUtf8(kCp866High[c - 0x80], o);
        ++at;
        continue;
      case Charset::kCp437:
        o = WriteUtf8(kCp437High[c - 0x80], o);
        ++at;
        continue;
      case Charset::kLatin1:
        // The byte is its own code point, from 0x80 to 0xff here, so it takes two bytes.
        o = WriteUtf8(c, o);
        ++at;
        continue;
      case Charset::kUtf8:
        break;
    }
    uint32_t code;
    const std::size_t n = Utf8SequenceAt(bytes, at, &code);
    // Only the one bad byte is skipped, so that a valid character right after it is kept: 0xd0
    // 0x41 becomes U+FFFD and then "A". A sequence cut short thus gives one replacement for each
    // of its bytes.
    if (n == 0) {
      std::memcpy(o, kReplacement, 3);
      o += 3;
      ++at;
    } else {
      std::memcpy(o, bytes.data() + at, n);
      o += n;
      at += n;
    }
  }
  return o;
}

}  // namespace kyv_lister
