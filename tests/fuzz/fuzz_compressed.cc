// The compressed log's reader on any bytes: the format told by the first
// bytes, each library's decoder over whatever follows, never a crash; and
// whatever the block size and however the raw bytes come, the same text,
// or, when the bytes are damaged, damage said each time and texts that
// agree as far as both go (a library may give less of a damaged block
// when it decodes it in one call).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lister/reading/compressed_source.h"

namespace {

using kyv_lister::CompressedSource;
using kyv_lister::CompressionOf;
using kyv_lister::kMagicBytes;

// Text past this is not read: a small input may decode to a great deal.
constexpr std::size_t kTextLimit = std::size_t{4} << 20;

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Reading {
  std::string text;
  std::string damage;
};

// Reads raw as the lister does, the raw bytes `step` at a time, the text in
// blocks of `block` bytes, up to kTextLimit.
Reading Read(std::string_view raw, std::size_t step, std::size_t block) {
  const std::string_view first = raw.substr(0, kMagicBytes);
  std::size_t at = first.size();
  CompressedSource source(
      CompressionOf(first), kyv_lister::MakeDecoder(CompressionOf(first)),
      first, [&](char *buffer, std::size_t size, std::size_t *count) {
        *count = std::min({size, step, raw.size() - at});
        raw.copy(buffer, *count, at);
        at += *count;
        return true;
      });
  Reading reading;
  std::string buffer(block, '\0');
  std::size_t count = 0;
  while (reading.text.size() < kTextLimit &&
         source.Read(buffer.data(), block, &count) && count != 0) {
    Check(count <= block);
    reading.text.append(buffer, 0, count);
  }
  reading.damage = source.damage();
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char *>(data), size);
  const Reading whole = Read(raw, std::size_t{1} << 18, std::size_t{1} << 16);
  if (whole.text.size() >= kTextLimit) return 0;
  const Reading small = Read(raw, 7, 13);
  Check(small.damage.empty() == whole.damage.empty());
  if (whole.damage.empty()) {
    Check(small.text == whole.text);
  } else {
    const std::size_t common = std::min(small.text.size(), whole.text.size());
    Check(small.text.compare(0, common, whole.text, 0, common) == 0);
  }
  return 0;
}
