// A build without zlib: gzip-compressed logs are not read.
#include "lister/reading/compressed_source.h"

namespace kyv_lister {

std::unique_ptr<Decoder> MakeGzipDecoder() { return nullptr; }

}  // namespace kyv_lister
