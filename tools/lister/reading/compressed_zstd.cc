// zstd through libzstd: frames one after another in one context.
#include <zstd.h>

#include "lister/reading/compressed_source.h"

namespace kyv_lister {
namespace {

class ZstdDecoder : public Decoder {
 public:
  // The window a frame may ask for is libzstd's default limit (128 MiB),
  // as the zstd program's: a frame of zstd --long=31 is refused as damage
  // rather than given 2 GiB.
  ZstdDecoder() : context_(ZSTD_createDCtx()) {}
  ZstdDecoder(const ZstdDecoder &) = delete;
  ZstdDecoder &operator=(const ZstdDecoder &) = delete;
  ~ZstdDecoder() override { ZSTD_freeDCtx(context_); }

  DecodeStep Decode(const char *in, std::size_t in_size, std::size_t *used,
                    char *out, std::size_t out_size, std::size_t *made,
                    std::string *error) override {
    *used = 0;
    *made = 0;
    if (context_ == nullptr) {
      *error = "libzstd could not start";
      return DecodeStep::kDamaged;
    }
    ZSTD_inBuffer input{in, in_size, 0};
    ZSTD_outBuffer output{out, out_size, 0};
    const std::size_t result = ZSTD_decompressStream(context_, &output, &input);
    *used = input.pos;
    *made = output.pos;
    if (ZSTD_isError(result)) {
      *error = ZSTD_getErrorName(result);
      return DecodeStep::kDamaged;
    }
    // 0: a frame ended, all of it given out.
    return result == 0 ? DecodeStep::kMemberEnd : DecodeStep::kMore;
  }

  bool Restart(std::string *error) override {
    if (ZSTD_isError(ZSTD_DCtx_reset(context_, ZSTD_reset_session_only))) {
      *error = "libzstd could not start the next frame";
      return false;
    }
    return true;
  }

 private:
  ZSTD_DCtx *context_;
};

}  // namespace

std::unique_ptr<Decoder> MakeZstdDecoder() {
  return std::make_unique<ZstdDecoder>();
}

}  // namespace kyv_lister
