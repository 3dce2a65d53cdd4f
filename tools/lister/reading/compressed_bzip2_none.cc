// A build without libbz2: bzip2-compressed logs are not read.
#include "lister/reading/compressed_source.h"

namespace kyv_lister {

std::unique_ptr<Decoder> MakeBzip2Decoder() { return nullptr; }

}  // namespace kyv_lister
