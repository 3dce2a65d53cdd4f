/*
 * Runs the set-up as a constructor, before main or dlopen's return.
 */
#include "boundary/load.h"

namespace {

__attribute__((constructor)) void RunLoadSetUp() { kyv::OnLibraryLoad(); }

}  // namespace
