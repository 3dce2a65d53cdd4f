/*
 * Tells a log's compression from its first bytes, picks the matching decoder and turns raw bytes
 * into text on demand. Read loops until the caller's buffer is full or the text is over, calling
 * Refill when input_ is empty and DecodeInto to move bytes on. DecodeInto restarts the decoder
 * between members and keeps the flags that tell Read whether to fetch input, drain the decoder or
 * stop. Damage and truncation end the text through Stop, which leaves a message, while a failed
 * raw read makes Read return false.
 */
#include "lister/reading/compressed_source.h"

#include <algorithm>
#include <cstring>

namespace kyv_lister {
namespace {

// Raw bytes asked of the file at a time: enough that a decoder's call
// costs little beside its work.
constexpr std::size_t kInputBytes = std::size_t{256} << 10;

// bytes is built with an explicit length because xz's magic ends in a zero byte, which a length
// taken from the C string would drop.
struct Magic {
  Compression compression;
  std::string_view bytes;
};

// Each format's first bytes. bzip2's "BZh" is followed by its block size,
// a digit from 1 to 9, checked apart.
constexpr Magic kMagics[] = {
    {Compression::kGzip, std::string_view("\x1f\x8b", 2)},
    {Compression::kXz, std::string_view("\xfd"
                                        "7zXZ\0",
                                        6)},
    {Compression::kBzip2, std::string_view("BZh", 3)},
    {Compression::kZstd, std::string_view("\x28\xb5\x2f\xfd", 4)},
};

bool IsBlockSizeDigit(char c) { return c >= '1' && c <= '9'; }

}  // namespace

Compression CompressionOf(std::string_view first_bytes) {
  for (const Magic &magic : kMagics) {
    // substr clamps to what is there, so input shorter than a magic compares unequal.
    if (first_bytes.substr(0, magic.bytes.size()) != magic.bytes) continue;
    if (magic.compression != Compression::kBzip2) return magic.compression;
    // "BZh9" is bzip2, but "BZh0" or a bare "BZh" goes on through the table and ends as kNone.
    if (first_bytes.size() > magic.bytes.size() &&
        IsBlockSizeDigit(first_bytes[magic.bytes.size()])) {
      return magic.compression;
    }
  }
  return Compression::kNone;
}

const char *CompressionName(Compression compression) {
  switch (compression) {
    case Compression::kGzip:
      return "gzip";
    case Compression::kXz:
      return "xz";
    case Compression::kBzip2:
      return "bzip2";
    case Compression::kZstd:
      return "zstd";
    case Compression::kNone:
      break;
  }
  return "";
}

const char *LibraryOf(Compression compression) {
  switch (compression) {
    case Compression::kGzip:
      return "zlib";
    case Compression::kXz:
      return "liblzma";
    case Compression::kBzip2:
      return "libbz2";
    case Compression::kZstd:
      return "libzstd";
    case Compression::kNone:
      break;
  }
  return "";
}

std::unique_ptr<Decoder> MakeDecoder(Compression compression) {
  switch (compression) {
    case Compression::kGzip:
      return MakeGzipDecoder();
    case Compression::kXz:
      return MakeXzDecoder();
    case Compression::kBzip2:
      return MakeBzip2Decoder();
    case Compression::kZstd:
      return MakeZstdDecoder();
    case Compression::kNone:
      break;
  }
  return nullptr;
}

std::string CompressionsBuilt() {
  std::vector<std::string> names;
  for (const Magic &magic : kMagics) {
    // Tests for support by making a decoder and dropping it at once; a null one means the build
    // lacks that library.
    if (MakeDecoder(magic.compression) != nullptr) {
      names.emplace_back(CompressionName(magic.compression));
    }
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last name is joined by " or ", earlier ones by ", ": three names give "a, b or c", two
    // give "a or b".
    if (i != 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

CompressedSource::CompressedSource(Compression compression,
                                   std::unique_ptr<Decoder> decoder,
                                   std::string_view first_bytes,
                                   RawRead read_raw)
    : compression_(compression),
      decoder_(std::move(decoder)),
      read_raw_(std::move(read_raw)),
      input_(std::max(kInputBytes, first_bytes.size())) {
  std::copy(first_bytes.begin(), first_bytes.end(), input_.begin());
  input_end_ = first_bytes.size();
}

// Damage is not a failure here: Read still returns true with the text made before it, and later
// calls give a count of 0.
bool CompressedSource::Read(char *buffer, std::size_t size,
                            std::size_t *count) {
  *count = 0;
  while (*count < size && !over_) {
    const bool input_left = input_begin_ != input_end_;
    if (decoder_ == nullptr && !input_left) {
      // A plain log: past the bytes read to tell its format, straight in.
      std::size_t got = 0;
      if (!read_raw_(buffer + *count, size - *count, &got)) return false;
      raw_read_ += got;
      *count += got;
      over_ = got == 0;
      continue;
    }
    // A decoder that filled its room may have more to give without new input, so it is drained
    // with empty input before any refill.
    if (!input_left && !holding_) {
      if (!Refill()) return false;
      if (input_begin_ == input_end_) {
        over_ = true;
        // Raw data that ends between members is a normal end; only an open member counts as cut
        // short.
        if (in_member_) CutShort();
        break;
      }
    }
    *count += DecodeInto(buffer + *count, size - *count);
  }
  return true;
}

// Overwrites input_ from its start, so it may run only once everything in it has been taken. At
// the end of the raw data both indexes stay 0, which Read takes as the end.
bool CompressedSource::Refill() {
  input_begin_ = 0;
  input_end_ = 0;
  std::size_t got = 0;
  if (!read_raw_(input_.data(), input_.size(), &got)) return false;
  input_end_ = got;
  raw_read_ += got;
  return true;
}

std::size_t CompressedSource::DecodeInto(char *out, std::size_t room) {
  const std::size_t available = input_end_ - input_begin_;
  if (decoder_ == nullptr) {
    const std::size_t n = std::min(available, room);
    std::memcpy(out, input_.data() + input_begin_, n);
    input_begin_ += n;
    return n;
  }
  std::string error;
  // The restart waits until bytes follow the member, so a log that ends with its last member never
  // needs one.
  if (restart_) {
    // Bytes after a member: the next member, or damage.
    if (!decoder_->Restart(&error)) {
      Damaged(error);
      return 0;
    }
    restart_ = false;
  }
  std::size_t used = 0;
  std::size_t made = 0;
  const DecodeStep step = decoder_->Decode(
      input_.data() + input_begin_, available, &used, out, room, &made, &error);
  input_begin_ += used;
  // The totals are brought up to date before the switch because Damaged puts them in its message.
  raw_used_ += used;
  text_made_ += made;
  // Set before the switch so that kMemberEnd can clear it again when one call both takes input and
  // ends the member.
  if (used != 0) in_member_ = true;
  // If the text happened to fit exactly, the extra call with no input makes nothing, clears this
  // flag and lets Read refill.
  holding_ = made == room;
  switch (step) {
    case DecodeStep::kMore:
      // Input and room, and neither used: a decoder that would never move.
      if (used == 0 && made == 0 && available != 0) {
        Damaged("its " + std::string(LibraryOf(compression_)) +
                " decoder stopped");
      }
      break;
    case DecodeStep::kMemberEnd:
      in_member_ = false;
      restart_ = true;
      // A finished member has nothing left to drain. Were this still set with input_ empty, Read
      // would skip the refill and restart the decoder with no bytes.
      holding_ = false;
      break;
    case DecodeStep::kDamaged:
      Damaged(error);
      break;
  }
  return made;
}

// The byte position counts input taken over all members so far, not within the current one.
void CompressedSource::Damaged(const std::string &why) {
  Stop("is damaged at byte " + std::to_string(raw_used_) + " of its " +
       CompressionName(compression_) + " data (" + why + ")");
}

void CompressedSource::CutShort() {
  Stop(std::string("is cut short: its ") + CompressionName(compression_) +
       " data ends at byte " + std::to_string(raw_used_) + " inside a member");
}

// Setting over_ ends Read's loop, so no later call can replace this message.
void CompressedSource::Stop(const std::string &what) {
  over_ = true;
  damage_ = what + ", after " + std::to_string(text_made_) + " bytes of text";
}

}  // namespace kyv_lister
