// gzip through zlib: members one after another, and each header's MTIME.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <climits>

#include "lister/reading/compressed_source.h"

namespace kyv_lister {
namespace {

// zlib counts in unsigned int: a larger room is offered in part.
uInt Clamp(std::size_t size) {
  return uInt(std::min<std::size_t>(size, UINT_MAX));
}

class GzipDecoder : public Decoder {
 public:
  GzipDecoder() {
    // 15 bits of window, +16: the gzip wrapper alone.
    started_ = inflateInit2(&stream_, 15 + 16) == Z_OK;
    if (started_) WatchHeader();
  }
  GzipDecoder(const GzipDecoder &) = delete;
  GzipDecoder &operator=(const GzipDecoder &) = delete;
  ~GzipDecoder() override {
    if (started_) inflateEnd(&stream_);
  }

  DecodeStep Decode(const char *in, std::size_t in_size, std::size_t *used,
                    char *out, std::size_t out_size, std::size_t *made,
                    std::string *error) override {
    *used = 0;
    *made = 0;
    if (!started_) {
      *error = "zlib could not start";
      return DecodeStep::kDamaged;
    }
    const uInt in_count = Clamp(in_size);
    const uInt out_count = Clamp(out_size);
    stream_.next_in = reinterpret_cast<const Bytef *>(in);
    stream_.avail_in = in_count;
    stream_.next_out = reinterpret_cast<Bytef *>(out);
    stream_.avail_out = out_count;
    const int result = inflate(&stream_, Z_NO_FLUSH);
    *used = in_count - stream_.avail_in;
    *made = out_count - stream_.avail_out;
    NoteHeader();
    switch (result) {
      case Z_OK:
      case Z_BUF_ERROR:  // no room or no input: not an error
        return DecodeStep::kMore;
      case Z_STREAM_END:
        return DecodeStep::kMemberEnd;
      default:
        break;
    }
    *error = stream_.msg != nullptr ? stream_.msg
                                    : "zlib error " + std::to_string(result);
    return DecodeStep::kDamaged;
  }

  bool Restart(std::string *error) override {
    if (inflateReset(&stream_) != Z_OK) {
      *error = "zlib could not start the next member";
      return false;
    }
    WatchHeader();
    return true;
  }

  bool HeaderTime(int64_t *time) const override {
    if (latest_ == 0) return false;
    *time = latest_;
    return true;
  }

 private:
  // zlib fills header_ as it reads the next member's header; its name,
  // comment and extra field are not wanted.
  void WatchHeader() {
    header_ = gz_header{};
    noted_ = false;
    inflateGetHeader(&stream_, &header_);
  }
  void NoteHeader() {
    if (noted_ || header_.done != 1) return;
    noted_ = true;
    latest_ = std::max(latest_, int64_t(header_.time));
  }

  z_stream stream_{};
  bool started_ = false;
  gz_header header_{};
  bool noted_ = false;
  int64_t latest_ = 0;  // 0: no header recorded a time
};

}  // namespace

std::unique_ptr<Decoder> MakeGzipDecoder() {
  return std::make_unique<GzipDecoder>();
}

}  // namespace kyv_lister
