// A compressed log read as its text. The format is told by the first bytes,
// never by the name: a log renamed, piped or left without its suffix reads
// the same. Each format's library decodes it (compressed_zlib.cc and its
// neighbours, one file per library); a build without a library has a
// stand-in that says so (compressed_zlib_none.cc and so on).
#ifndef KYV_TOOLS_LISTER_READING_COMPRESSED_SOURCE_H
#define KYV_TOOLS_LISTER_READING_COMPRESSED_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kyv_lister {

enum class Compression { kNone, kGzip, kXz, kBzip2, kZstd };

// The most first bytes CompressionOf looks at: xz's magic is 6 bytes.
inline constexpr std::size_t kMagicBytes = 6;

// The format whose magic begins first_bytes; kNone when none does (fewer
// bytes than a magic are never compressed).
Compression CompressionOf(std::string_view first_bytes);

// "gzip", "xz", "bzip2", "zstd"; "" for kNone.
const char *CompressionName(Compression compression);

// The library that decodes the format: "zlib", "liblzma" and so on.
const char *LibraryOf(Compression compression);

// What one call of a decoder came to.
enum class DecodeStep {
  kMore,       // it wants more input or more room for its output
  kMemberEnd,  // a whole member (a gzip member, an xz or bzip2 stream, a
               // zstd frame) ended after the input it used
  kDamaged,    // the input is not the format's: *error says how
};

// One format's decoder over one member at a time, fed by the caller.
class Decoder {
 public:
  virtual ~Decoder() = default;
  // Decodes from in (in_size bytes) into out (room for out_size bytes),
  // setting *used to the input bytes taken and *made to the bytes written.
  // With no input it gives what it still holds, if anything.
  virtual DecodeStep Decode(const char *in, std::size_t in_size,
                            std::size_t *used, char *out, std::size_t out_size,
                            std::size_t *made, std::string *error) = 0;
  // Gets ready for the next member after kMemberEnd; false with *error when
  // it cannot.
  virtual bool Restart(std::string *error) = 0;
  // The latest moment (seconds since 1970, UTC) that a member's header
  // recorded so far; false when none did (a gzip MTIME of 0 records none).
  virtual bool HeaderTime(int64_t *time) const {
    (void)time;
    return false;
  }
};

// The decoder of each format, from its library's file; null in a build
// without that library.
std::unique_ptr<Decoder> MakeGzipDecoder();
std::unique_ptr<Decoder> MakeXzDecoder();
std::unique_ptr<Decoder> MakeBzip2Decoder();
std::unique_ptr<Decoder> MakeZstdDecoder();

// The decoder of compression, or null for kNone or a format this build
// cannot read.
std::unique_ptr<Decoder> MakeDecoder(Compression compression);

// The formats this build reads, by name, for --help: "gzip, xz, bzip2 or
// zstd"; empty when none.
std::string CompressionsBuilt();

// Reads up to size raw bytes into buffer, setting *count (0 at the end);
// false on a read error.
using RawRead = std::function<bool(char *, std::size_t, std::size_t *)>;

// The text of a compressed log, one block after another, as the walk asks
// for it. Members that follow one another (cat a.gz b.gz) read as one text.
// The first raw bytes may already have been read (to tell the format): they
// are given to the constructor and decoded first.
class CompressedSource {
 public:
  // decoder: null reads the raw bytes as they are (a plain log whose first
  // bytes were read to tell its format).
  CompressedSource(Compression compression, std::unique_ptr<Decoder> decoder,
                   std::string_view first_bytes, RawRead read_raw);

  // Like ByteSource::Read. After damage or the end, no more bytes: damage()
  // then says which it was.
  bool Read(char *buffer, std::size_t size, std::size_t *count);

  // Where the text stopped short, in a few words ("is damaged at byte 52 of
  // its gzip data (invalid block type) after 4096 bytes of text"); empty
  // while the text is whole so far.
  const std::string &damage() const { return damage_; }
  // The raw bytes read so far (the file's own, compressed).
  std::uint64_t raw_read() const { return raw_read_; }
  bool HeaderTime(int64_t *time) const {
    return decoder_ != nullptr && decoder_->HeaderTime(time);
  }
  Compression compression() const { return compression_; }

 private:
  // Reads the next raw bytes into input_; false on a read error.
  bool Refill();
  // Decodes into [out, out + room); the bytes made.
  std::size_t DecodeInto(char *out, std::size_t room);
  // The text stops here: damaged (why: the library's words), cut short.
  void Damaged(const std::string &why);
  void CutShort();
  void Stop(const std::string &what);

  Compression compression_;
  std::unique_ptr<Decoder> decoder_;
  RawRead read_raw_;
  std::vector<char> input_;
  std::size_t input_begin_ = 0;  // what the decoder has not taken yet
  std::size_t input_end_ = 0;
  bool in_member_ = false;  // a member began and has not ended
  bool restart_ = false;    // the next input begins a new member
  bool holding_ = false;    // the decoder filled its room and may hold more
  bool over_ = false;       // the text ended, whole or not
  std::uint64_t raw_read_ = 0;
  std::uint64_t raw_used_ = 0;  // taken by the decoder
  std::uint64_t text_made_ = 0;
  std::string damage_;
};

}  // namespace kyv_lister

#endif
