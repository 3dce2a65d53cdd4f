// Load-time set-up, run once when the library is loaded and before any export
// can be called: from DllMain's process attach on Windows, from the library's
// constructor elsewhere.
#ifndef KYV_BOUNDARY_LOAD_H
#define KYV_BOUNDARY_LOAD_H

namespace kyv {

void OnLibraryLoad();

}  // namespace kyv

#endif
