// xz through liblzma: one stream at a time, each started anew.
#include <lzma.h>

#include <cstdint>

#include "lister/reading/compressed_source.h"

namespace kyv_lister {
namespace {

// Turns liblzma's failure codes into the words Decode hands back through *error. Codes not listed
// share the last return.
const char *LzmaError(lzma_ret result) {
  switch (result) {
    case LZMA_FORMAT_ERROR:
      return "not xz data";
    case LZMA_DATA_ERROR:
      return "corrupt data";
    case LZMA_OPTIONS_ERROR:
      return "options this liblzma does not know";
    case LZMA_MEM_ERROR:
    case LZMA_MEMLIMIT_ERROR:
      return "out of memory";
    default:
      break;
  }
  return "liblzma error";
}

class XzDecoder : public Decoder {
 public:
  XzDecoder() { Start(); }
  XzDecoder(const XzDecoder &) = delete;
  XzDecoder &operator=(const XzDecoder &) = delete;
  ~XzDecoder() override { lzma_end(&stream_); }

  DecodeStep Decode(const char *in, std::size_t in_size, std::size_t *used,
                    char *out, std::size_t out_size, std::size_t *made,
                    std::string *error) override {
    *used = 0;
    *made = 0;
    if (!started_) {
      *error = "liblzma could not start";
      return DecodeStep::kDamaged;
    }
    // The buffers are pointed to anew on every call, while liblzma keeps its decoding state inside
    // stream_. So one xz stream may be split over calls at any byte.
    stream_.next_in = reinterpret_cast<const uint8_t *>(in);
    stream_.avail_in = in_size;
    stream_.next_out = reinterpret_cast<uint8_t *>(out);
    stream_.avail_out = out_size;
    const lzma_ret result = lzma_code(&stream_, LZMA_RUN);
    *used = in_size - stream_.avail_in;
    *made = out_size - stream_.avail_out;
    switch (result) {
      case LZMA_OK:
      case LZMA_BUF_ERROR:  // no room or no input: not an error
        return DecodeStep::kMore;
      case LZMA_STREAM_END:
        return DecodeStep::kMemberEnd;
      default:
        break;
    }
    *error = LzmaError(result);
    return DecodeStep::kDamaged;
  }

  // lzma_end must come first: Start overwrites stream_, and the memory liblzma holds through it
  // would be lost.
  bool Restart(std::string *error) override {
    lzma_end(&stream_);
    Start();
    if (!started_) *error = "liblzma could not start the next stream";
    return started_;
  }

 private:
  void Start() {
    stream_ = LZMA_STREAM_INIT;
    // UINT64_MAX sets no practical memory limit. Flags of 0 leave out LZMA_CONCATENATED, so
    // liblzma reports LZMA_STREAM_END after a single stream. Decode passes that on as kMemberEnd,
    // and the caller then calls Restart for the next stream.
    started_ = lzma_stream_decoder(&stream_, UINT64_MAX, 0) == LZMA_OK;
  }

  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<Decoder> MakeXzDecoder() {
  return std::make_unique<XzDecoder>();
}

}  // namespace kyv_lister
