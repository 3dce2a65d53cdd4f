// The compressed log as the walk's text: members one after another, a cut
// or damaged member, a decoder that holds more than the room it was given,
// all in any block size and however the raw bytes come. A toy format
// stands in for the libraries (the program's tests run the real ones).
#include "lister/reading/compressed_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using kyv_lister::CompressedSource;
using kyv_lister::Compression;
using kyv_lister::CompressionOf;
using kyv_lister::Decoder;
using kyv_lister::DecodeStep;

// A member is 'M', its bytes, 'E'; each byte decodes to two of it, so that
// a decoder holds what did not fit. '!' is damage.
class ToyDecoder : public Decoder {
 public:
  DecodeStep Decode(const char *in, std::size_t in_size, std::size_t *used,
                    char *out, std::size_t out_size, std::size_t *made,
                    std::string *error) override {
    *used = 0;
    *made = 0;
    auto flush = [&] {
      const std::size_t n = std::min(held_.size(), out_size - *made);
      held_.copy(out + *made, n);
      held_.erase(0, n);
      *made += n;
    };
    flush();
    while (held_.empty() && *used < in_size) {
      const char c = in[(*used)++];
      if (!started_) {
        if (c != 'M') {
          *error = "no member";
          return DecodeStep::kDamaged;
        }
        started_ = true;
      } else if (c == 'E') {
        return DecodeStep::kMemberEnd;
      } else if (c == '!') {
        *error = "bad byte";
        return DecodeStep::kDamaged;
      } else {
        held_.assign(2, c);
        flush();
      }
    }
    return DecodeStep::kMore;
  }
  bool Restart(std::string *) override {
    started_ = false;
    return true;
  }

 private:
  bool started_ = false;
  std::string held_;
};

// Reads all of source's text in blocks of block bytes.
std::string ReadAll(CompressedSource &source, std::size_t block) {
  std::string text;
  std::string buffer(block, '\0');
  std::size_t count = 0;
  while (source.Read(buffer.data(), block, &count) && count != 0) {
    text.append(buffer, 0, count);
  }
  return text;
}

// raw as a source whose first `given` bytes were read to tell its format,
// the rest coming `step` bytes a read.
CompressedSource ToySource(const std::string &raw, std::size_t given,
                           std::size_t step, bool plain) {
  auto at = std::make_shared<std::size_t>(given);
  return CompressedSource(
      Compression::kGzip,
      plain ? nullptr : std::unique_ptr<Decoder>(new ToyDecoder),
      std::string_view(raw).substr(0, given),
      [raw, at, step](char *buffer, std::size_t size, std::size_t *count) {
        *count = std::min({size, step, raw.size() - *at});
        raw.copy(buffer, *count, *at);
        *at += *count;
        return true;
      });
}

TEST(CompressedSource, GivesTheTextOrSaysWhereItStopped) {
  static const struct {
    const char *name;
    std::string raw;
    std::string text;
    std::string damage;
  } kCases[] = {
      {"one member", "MabcE", "aabbcc", ""},
      {"members one after another", "MabEMEMcdE", "aabbccdd", ""},
      {"nothing", "", "", ""},
      {"cut inside a member", "MabEMcd", "aabbccdd",
       "is cut short: its gzip data ends at byte 7 inside a member, after 8 "
       "bytes of text"},
      {"cut after its first byte", "M", "",
       "is cut short: its gzip data ends at byte 1 inside a member, after 0 "
       "bytes of text"},
      {"a damaged byte", "Mab!cdE", "aabb",
       "is damaged at byte 4 of its gzip data (bad byte), after 4 bytes of "
       "text"},
      {"bytes after the last member", "MabEx", "aabb",
       "is damaged at byte 5 of its gzip data (no member), after 4 bytes of "
       "text"},
  };
  for (const auto &c : kCases) {
    for (std::size_t given = 0; given <= std::min<std::size_t>(c.raw.size(), 2);
         ++given) {
      for (std::size_t step : {1, 3, 1000}) {
        for (std::size_t block = 1; block <= 8; ++block) {
          SCOPED_TRACE(::testing::Message()
                       << c.name << ", " << given << " bytes given, raw by "
                       << step << ", blocks of " << block);
          CompressedSource source = ToySource(c.raw, given, step, false);
          EXPECT_EQ(ReadAll(source, block), c.text);
          EXPECT_EQ(source.damage(), c.damage);
          // Damage ends the reading; otherwise every raw byte is read.
          if (c.damage.rfind("is damaged", 0) == 0) {
            EXPECT_LE(source.raw_read(), c.raw.size() - given);
          } else {
            EXPECT_EQ(source.raw_read(), c.raw.size() - given);
          }
          // Once over, it stays over.
          char more[4];
          std::size_t count = 1;
          EXPECT_TRUE(source.Read(more, sizeof more, &count));
          EXPECT_EQ(count, 0u);
        }
      }
    }
  }
}

TEST(CompressedSource, GivesAPlainLogAsItIsAfterTheBytesThatToldItsFormat) {
  const std::string raw = "08.01 08:00:02 a plain line\r\n";
  for (std::size_t given = 0; given <= 6; ++given) {
    for (std::size_t block = 1; block <= 9; block += 4) {
      CompressedSource source = ToySource(raw, given, 5, true);
      EXPECT_EQ(ReadAll(source, block), raw) << given << ", " << block;
      EXPECT_EQ(source.damage(), "");
    }
  }
}

TEST(CompressedSource, TellsTheFormatByItsFirstBytes) {
  static const struct {
    std::string bytes;
    Compression compression;
  } kCases[] = {
      {"\x1f\x8b\x08", Compression::kGzip},
      {std::string("\xfd"
                   "7zXZ\0",
                   6),
       Compression::kXz},
      {"BZh9", Compression::kBzip2},
      {"\x28\xb5\x2f\xfd", Compression::kZstd},
      // Too short, or near misses: plain.
      {"\x1f", Compression::kNone},
      {"\xfd"
       "7zXZ",
       Compression::kNone},
      {"BZh", Compression::kNone},
      {"BZh0", Compression::kNone},
      {"\x28\xb5\x2f", Compression::kNone},
      {"08.01 08:00:02", Compression::kNone},
      {"", Compression::kNone},
  };
  for (const auto &c : kCases) {
    EXPECT_EQ(CompressionOf(c.bytes), c.compression) << c.bytes;
  }
}

}  // namespace
