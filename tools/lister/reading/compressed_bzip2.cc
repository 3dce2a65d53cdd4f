// bzip2 through libbz2: one stream at a time, each started anew.
#include <bzlib.h>

#include <algorithm>
#include <climits>

#include "lister/reading/compressed_source.h"

namespace kyv_lister {
namespace {

// libbz2 counts in unsigned int: a larger room is offered in part.
unsigned Clamp(std::size_t size) {
  return unsigned(std::min<std::size_t>(size, UINT_MAX));
}

const char *Bzip2Error(int result) {
  switch (result) {
    case BZ_DATA_ERROR_MAGIC:
      return "not bzip2 data";
    case BZ_DATA_ERROR:
      return "corrupt data";
    case BZ_MEM_ERROR:
      return "out of memory";
    default:
      break;
  }
  return "libbz2 error";
}

class Bzip2Decoder : public Decoder {
 public:
  Bzip2Decoder() { Start(); }
  Bzip2Decoder(const Bzip2Decoder &) = delete;
  Bzip2Decoder &operator=(const Bzip2Decoder &) = delete;
  ~Bzip2Decoder() override {
    if (started_) BZ2_bzDecompressEnd(&stream_);
  }

  DecodeStep Decode(const char *in, std::size_t in_size, std::size_t *used,
                    char *out, std::size_t out_size, std::size_t *made,
                    std::string *error) override {
    *used = 0;
    *made = 0;
    if (!started_) {
      *error = "libbz2 could not start";
      return DecodeStep::kDamaged;
    }
    const unsigned in_count = Clamp(in_size);
    const unsigned out_count = Clamp(out_size);
    // libbz2 never writes its input; its interface is older than const.
    stream_.next_in = const_cast<char *>(in);
    stream_.avail_in = in_count;
    stream_.next_out = out;
    stream_.avail_out = out_count;
    const int result = BZ2_bzDecompress(&stream_);
    *used = in_count - stream_.avail_in;
    *made = out_count - stream_.avail_out;
    switch (result) {
      case BZ_OK:
        return DecodeStep::kMore;
      case BZ_STREAM_END:
        return DecodeStep::kMemberEnd;
      default:
        break;
    }
    *error = Bzip2Error(result);
    return DecodeStep::kDamaged;
  }

  bool Restart(std::string *error) override {
    if (started_) BZ2_bzDecompressEnd(&stream_);
    Start();
    if (!started_) *error = "libbz2 could not start the next stream";
    return started_;
  }

 private:
  void Start() {
    stream_ = bz_stream{};
    started_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK;
  }

  bz_stream stream_{};
  bool started_ = false;
};

}  // namespace

std::unique_ptr<Decoder> MakeBzip2Decoder() {
  return std::make_unique<Bzip2Decoder>();
}

}  // namespace kyv_lister
