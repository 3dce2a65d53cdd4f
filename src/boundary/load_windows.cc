#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "boundary/load.h"

// Every notification is accepted; only process attach has work to do.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) kyv::OnLibraryLoad();
  return TRUE;
}
