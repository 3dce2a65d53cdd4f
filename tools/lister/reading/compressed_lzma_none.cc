// A build without liblzma: xz-compressed logs are not read.
#include "lister/reading/compressed_source.h"

namespace kyv_lister {

std::unique_ptr<Decoder> MakeXzDecoder() { return nullptr; }

}  // namespace kyv_lister
