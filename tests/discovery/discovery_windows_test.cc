// What only the real registry can hold: values stored without their
// terminator, values of other types, and strings to be expanded.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "discovery/installation.h"
#include "support/test_support.h"

namespace {

constexpr char kKeyPath[] = "SOFTWARE\\Ostrevel\\Quenrix";
constexpr std::size_t kPathCapacity = sizeof(InstallationRecord::LogPath);

void StoreHomeDir(DWORD type, const std::string &bytes) {
  kyv_test::RemoveKey();
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "HomeDir", 0, type,
                           reinterpret_cast<const BYTE *>(bytes.data()),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Only a string counts as the home directory, one to be expanded
// expanded; a value of any other type is as good as missing, which leaves
// the bare file names.
TEST(RealRegistry, HomeDirReadAsStoredTerminatedOrNot) {
  const std::string home = kyv_test::ScratchRoot() + "MAIL\\";
  const std::string full(kPathCapacity, 'H');
  ASSERT_TRUE(SetEnvironmentVariableA("KYV_TEST_DRIVE", "D:\\"));
  ASSERT_TRUE(SetEnvironmentVariableA("KYV_TEST_LONG", full.c_str()));
  const std::string dword("\x44\x3A\x5C\x00", 4);  // "D:\" as a number
  const struct {
    const char *name;
    DWORD type;
    std::string bytes;
    const char *config;  // expected ConfigPath; null: not reported
  } cases[] = {
      {"without terminator", REG_SZ, home, "D:\\MAIL\\quenrix.ini"},
      {"without its separator", REG_SZ, "D:\\MAIL", "D:\\MAIL\\quenrix.ini"},
      {"ending in a slash", REG_SZ, "D:\\MAIL/", "D:\\MAIL/quenrix.ini"},
      {"expandable string", REG_EXPAND_SZ, home + '\0',
       "D:\\MAIL\\quenrix.ini"},
      {"expandable string, expanded", REG_EXPAND_SZ,
       std::string("%KYV_TEST_DRIVE%MAIL\\") + '\0', "D:\\MAIL\\quenrix.ini"},
      {"expanded beyond the field", REG_EXPAND_SZ,
       std::string("%KYV_TEST_LONG%") + '\0', nullptr},
      {"filling the buffer without terminator", REG_SZ, full, nullptr},
      {"binary", REG_BINARY, home, "quenrix.ini"},
      {"binary filling the buffer", REG_BINARY, full, "quenrix.ini"},
      {"binary beyond the buffer", REG_BINARY, full + full, "quenrix.ini"},
      {"number", REG_DWORD, dword, "quenrix.ini"},
      {"list of strings", REG_MULTI_SZ, home + '\0' + '\0', "quenrix.ini"},
  };
  for (const auto &c : cases) {
    StoreHomeDir(c.type, c.bytes);
    InstallationRecord records[2];
    std::memset(records, 0x5A, sizeof records);
    kyv_test::Plugin().AutoSearch(records);
    if (c.config == nullptr) {
      EXPECT_EQ(records[0].Found, 0) << c.name;
      EXPECT_EQ(static_cast<unsigned char>(records[0].Name[0]), 0x5A) << c.name;
    } else {
      EXPECT_EQ(records[0].Found, 1) << c.name;
      EXPECT_STREQ(records[0].ConfigPath, c.config) << c.name;
    }
  }
  SetEnvironmentVariableA("KYV_TEST_DRIVE", nullptr);
  SetEnvironmentVariableA("KYV_TEST_LONG", nullptr);
  kyv_test::RemoveKey();
}

}  // namespace
