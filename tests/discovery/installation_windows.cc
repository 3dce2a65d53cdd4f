// The Windows side: the real registry, and drive D: of the Wine prefix
// mapped to a scratch folder by the tests' fixture.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "discovery/installation.h"

namespace kyv_test {
namespace {

constexpr char kVendorPath[] = "SOFTWARE\\Ostrevel";
constexpr char kKeyPath[] = "SOFTWARE\\Ostrevel\\Quenrix";

HKEY CreateKey() {
  HKEY key = nullptr;
  const LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr,
                                      0, KEY_SET_VALUE, nullptr, &key, nullptr);
  EXPECT_EQ(status, ERROR_SUCCESS);
  return key;
}

}  // namespace

const std::string &ScratchRoot() {
  static const std::string root = [] {
    const std::string drive = "D:\\";
    if (!std::filesystem::is_directory(drive)) {
      ADD_FAILURE() << "drive D: is not mapped; run through ctest";
      std::abort();
    }
    return drive;
  }();
  return root;
}

char PathSeparator() { return '\\'; }

void ClearScratch() {
  // The root of an empty drive cannot be listed at all: nothing to clear.
  std::error_code empty;
  for (const auto &entry :
       std::filesystem::directory_iterator(ScratchRoot(), empty)) {
    std::filesystem::remove_all(entry.path());
  }
}

void SetHomeDir(const std::string &text) {
  RemoveKey();
  HKEY key = CreateKey();
  EXPECT_EQ(RegSetValueExA(key, "HomeDir", 0, REG_SZ,
                           reinterpret_cast<const BYTE *>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void SetKeyWithoutHomeDir() {
  RemoveKey();
  RegCloseKey(CreateKey());
}

void RemoveKey() {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKeyPath);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kVendorPath);  // only when empty
}

struct WriteBlocker::State {
  HANDLE file;
};

WriteBlocker::WriteBlocker(const std::string &path)
    : state_(new State{CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr)}) {
  EXPECT_NE(state_->file, INVALID_HANDLE_VALUE) << path;
}

WriteBlocker::~WriteBlocker() { CloseHandle(state_->file); }

}  // namespace kyv_test
