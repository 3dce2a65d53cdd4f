// A build without libzstd: zstd-compressed logs are not read.
#include "lister/reading/compressed_source.h"

namespace kyv_lister {

std::unique_ptr<Decoder> MakeZstdDecoder() { return nullptr; }

}  // namespace kyv_lister
