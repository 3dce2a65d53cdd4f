// The DLL's export table, read the way the loader reads it.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Kept in alphabetical order, since both tests rely on it: an ordinal is the index plus one, so
// "GetDateTime" at index 2 is ordinal 3.
const char *const kExports[] = {"AutoSearch", "EnableLog",     "GetDateTime",
                                "GetItem",    "GetPluginInfo", "TestBlock"};

// GetModuleHandleA only finds a module already in the process and adds no reference, so the load
// has to come first.
HMODULE LoadedDll() {
  kyv_test::Plugin();  // loads it, or fails the test
  return GetModuleHandleA("Kyv_Quenrix.dll");
}

TEST(ExportTable, OrdinalsFollowTheAlphabet) {
  HMODULE dll = LoadedDll();
  ASSERT_NE(dll, nullptr);
  for (WORD ordinal = 1; ordinal <= 6; ++ordinal) {
    const char *name = kExports[ordinal - 1];
    FARPROC by_name = GetProcAddress(dll, name);
    FARPROC by_ordinal = GetProcAddress(dll, MAKEINTRESOURCEA(ordinal));
    ASSERT_NE(by_name, nullptr) << name;
    EXPECT_EQ(by_name, by_ordinal) << name;
  }
  // One past the last ordinal, so a seventh export without a name is caught too.
  EXPECT_EQ(GetProcAddress(dll, MAKEINTRESOURCEA(7)), nullptr);
}

TEST(ExportTable, HoldsTheSixNamesAndNoOther) {
  const auto *base = reinterpret_cast<const unsigned char *>(LoadedDll());
  ASSERT_NE(base, nullptr);
  // A module handle is the address the image is mapped at, so the table's relative addresses need
  // only base added.
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const auto *nt =
      reinterpret_cast<const IMAGE_NT_HEADERS32 *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const auto *dir = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(
      base + entry.VirtualAddress);
  EXPECT_EQ(dir->Base, 1u);
  // Counts exports by address, including nameless ones that the loop over names below would miss.
  EXPECT_EQ(dir->NumberOfFunctions, 6u);
  const auto *names =
      reinterpret_cast<const DWORD *>(base + dir->AddressOfNames);
  std::vector<std::string> found;
  for (DWORD i = 0; i < dir->NumberOfNames; ++i) {
    found.emplace_back(reinterpret_cast<const char *>(base + names[i]));
  }
  // Compares count, spelling and order at once; the loader's binary search by name needs the
  // sorted order.
  EXPECT_EQ(found,
            std::vector<std::string>(std::begin(kExports), std::end(kExports)));
}

}  // namespace
