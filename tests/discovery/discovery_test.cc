// AutoSearch and EnableLog as a host calls them, on an installation that
// each test sets up: the registry key and the mail program's files in a
// scratch folder (drive D: under Windows).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "discovery/installation.h"
#include "support/prefilled.h"
#include "support/test_support.h"

namespace {

using kyv_test::ReadFile;

using kyv_test::ScratchRoot;

constexpr std::size_t kPathCapacity = sizeof(InstallationRecord::LogPath);
// A configuration path this long is beyond the Windows profile functions.
constexpr std::size_t kLongPathLength = 260;

// The two entries a host passes, with guard bytes around them.
struct GuardedRecords {
  unsigned char before[64];
  InstallationRecord entries[2];
  unsigned char after[64];
};

using kyv_test::Untouched;

std::unique_ptr<GuardedRecords> Prefilled() {
  return std::make_unique<GuardedRecords>(
      kyv_test::Prefilled<GuardedRecords>());
}

// Everything but records->entries[0].Found still holds the pattern.
bool OnlyFirstFoundWritten(const GuardedRecords &records) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(&records);
  const std::size_t found_at = offsetof(GuardedRecords, entries);
  return Untouched(bytes, found_at) &&
         Untouched(bytes + found_at + sizeof(int32_t),
                   sizeof records - found_at - sizeof(int32_t));
}

// An entry was written and nothing else beyond records[1].Found.
void ExpectOneEntry(const GuardedRecords &records, const char *name) {
  EXPECT_EQ(records.entries[0].Found, 1) << name;
  EXPECT_STREQ(records.entries[0].Name, "Quenrix") << name;
  EXPECT_EQ(records.entries[1].Found, 0) << name;
  EXPECT_TRUE(Untouched(records.before, sizeof records.before)) << name;
  EXPECT_TRUE(Untouched(records.after, sizeof records.after)) << name;
  EXPECT_TRUE(Untouched(
      reinterpret_cast<const char *>(&records.entries[1]) + sizeof(int32_t),
      sizeof(InstallationRecord) - sizeof(int32_t)))
      << name;
}

int32_t CodeOf(char c) { return static_cast<signed char>(c); }

// Paths in the tables are written with "/" and given the platform's
// separator here.
std::string Native(const std::string &path) {
  std::string out = path;
  for (char &c : out) {
    if (c == '/') c = kyv_test::PathSeparator();
  }
  return out;
}

std::string InScratch(const std::string &path) {
  return ScratchRoot() + Native(path);
}

// Under Wine the profile functions keep a file cached while its time of
// change stays the same, so every file written here gets a time of its own.
void WriteFile(const std::string &path, const std::string &content) {
  static int writes = 0;
  std::filesystem::create_directories(
      std::filesystem::path(path).parent_path());
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(content.data(), 1, content.size(), file);
  std::fclose(file);
  const auto past = std::filesystem::file_time_type::clock::now() -
                    std::chrono::hours(24) + std::chrono::seconds(++writes);
  std::filesystem::last_write_time(path, past);
}

// Writes the file where the platform can; long paths may fail under
// Windows.
void TryWriteFile(const std::string &path, const std::string &content) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(),
                                      ignored);
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(content.data(), 1, content.size(), file);
  std::fclose(file);
}

class Discovery : public ::testing::Test {
 protected:
  void SetUp() override { kyv_test::ClearScratch(); }
  void TearDown() override {
    kyv_test::RemoveKey();
    kyv_test::ClearScratch();
  }

  std::unique_ptr<GuardedRecords> Search() {
    auto records = Prefilled();
    kyv_test::Plugin().AutoSearch(records->entries);
    return records;
  }
};

TEST_F(Discovery, ReportsPathsFromHomeDirectoryAndConfiguration) {
  const struct {
    const char *name;
    const char *home;    // inside the scratch folder
    const char *config;  // content of the home's "quenrix.ini"; null: none
    const char *log;     // expected LogPath; null: the default in home
    int32_t log_enabled;
    bool separator_added = false;  // home lacks its trailing separator
  } cases[] = {
      {"configured log", "MAIL/",
       "[PathNames]\r\nLogFileName=E:\\LOGS\\X.LOG\r\n", "E:\\LOGS\\X.LOG", 69},
      {"key missing", "MAIL/", "[PathNames]\r\nInbound=D:\\IN\\\r\n", nullptr,
       0},
      {"file missing", "MAIL/", nullptr, nullptr, 0},
      {"value naming a folder", "MAIL/",
       "[PathNames]\r\nLogFileName=E:\\LOGS\\\r\n", nullptr, 0},
      {"empty value", "MAIL/", "[PathNames]\r\nLogFileName=\r\n", nullptr, 0},
      {"home without separator", "MAIL", nullptr, nullptr, 0, true},
      {"home without separator, its file read", "MAIL",
       "[PathNames]\r\nLogFileName=E:\\LOGS\\X.LOG\r\n", "E:\\LOGS\\X.LOG", 69,
       true},
      {"first character from 128 up", "MAIL/",
       "[PathNames]\r\nLogFileName=\xC4:\\LOGS\\X.LOG\r\n",
       "\xC4:\\LOGS\\X.LOG", -60},
      {"names in other case, blanks and quotes", "MAIL/",
       "; Quenrix\r\n[ pathnames ]\r\n  logfilename =  \"E:\\X.LOG\" \r\n",
       "E:\\X.LOG", 69},
      {"line feeds alone", "MAIL/",
       "[Modem]\nPort=2\n[PathNames]\nLogFileName=F:\\Q.LOG\n", "F:\\Q.LOG",
       70},
      {"key in another section only", "MAIL/",
       "[PathNames]\r\nA=1\r\n[Other]\r\nLogFileName=E:\\X.LOG\r\n", nullptr,
       0},
  };
  for (const auto &c : cases) {
    kyv_test::ClearScratch();
    const std::string home = InScratch(c.home);
    const std::string folder =
        c.separator_added ? home + kyv_test::PathSeparator() : home;
    const std::string config_path = folder + "quenrix.ini";
    const std::string log = c.log ? c.log : folder + "quenrix.log";
    kyv_test::SetHomeDir(home);
    if (c.config != nullptr) WriteFile(config_path, c.config);

    const auto records = Search();
    ExpectOneEntry(*records, c.name);
    const InstallationRecord &entry = records->entries[0];
    EXPECT_EQ(std::string(entry.ConfigPath), config_path) << c.name;
    EXPECT_EQ(std::string(entry.LogPath), log) << c.name;
    EXPECT_EQ(entry.LogEnabled, c.log_enabled) << c.name;
  }
}

TEST_F(Discovery, MissingHomeDirLeavesBareFileNames) {
  kyv_test::SetKeyWithoutHomeDir();
  const auto records = Search();
  ExpectOneEntry(*records, "no HomeDir");
  EXPECT_STREQ(records->entries[0].ConfigPath, "quenrix.ini");
  EXPECT_STREQ(records->entries[0].LogPath, "quenrix.log");
  EXPECT_EQ(records->entries[0].LogEnabled, 0);
}

TEST_F(Discovery, KeyAbsentWritesOnlyFirstFound) {
  kyv_test::RemoveKey();
  const auto records = Search();
  EXPECT_EQ(records->entries[0].Found, 0);
  EXPECT_TRUE(OnlyFirstFoundWritten(*records));
}

// A path that does not fit its 1024-byte field is never reported cut
// short, and one of 260 characters or more cannot be handed to the Windows
// profile functions: the installation is not reported, and nothing beyond
// the first Found is written.
TEST_F(Discovery, PathsTooLongForTheirFieldsAreNotReported) {
  const std::size_t kFileNameLength = std::strlen("quenrix.ini");
  const struct {
    const char *name;
    std::size_t home_length;        // a home directory of this length, its
                                    // separator included; 0 for "MAIL/"
    std::size_t configured_length;  // a configured log of this many 'L'; 0
                                    // for none
    bool reported;
  } cases[] = {
      {"configuration path of 259 characters", 259 - kFileNameLength, 8, true},
      {"configuration path of 260 characters", 260 - kFileNameLength, 8, false},
      {"home and file name filling the field",
       kPathCapacity - 1 - kFileNameLength, 0, false},
      {"home one too long for the file name", kPathCapacity - kFileNameLength,
       0, false},
      {"home filling the field alone", kPathCapacity - 1, 0, false},
      {"home longer than the field", kPathCapacity + 500, 0, false},
      {"configured log filling the field", 0, kPathCapacity - 1, true},
      {"configured log one too long", 0, kPathCapacity, false},
      {"configured log far too long", 0, 4 * kPathCapacity, false},
  };
  for (const auto &c : cases) {
    kyv_test::ClearScratch();
    // A long home is one folder of 'H' inside the scratch folder.
    const std::size_t padding =
        c.home_length - std::min(c.home_length, ScratchRoot().size() + 1);
    const std::string home = c.home_length > 0
                                 ? ScratchRoot() + std::string(padding, 'H') +
                                       kyv_test::PathSeparator()
                                 : InScratch("MAIL/");
    ASSERT_TRUE(c.home_length == 0 || home.size() == c.home_length) << c.name;
    kyv_test::SetHomeDir(home);
    const std::string configured(c.configured_length, 'L');
    if (c.configured_length > 0) {
      const std::string text =
          "[PathNames]\r\nLogFileName=" + configured + "\r\n";
      // Windows has no file at a path of 260 characters or more; natively
      // there is one, and it must not be read either.
      if (home.size() + kFileNameLength < kLongPathLength) {
        WriteFile(home + "quenrix.ini", text);
      } else {
        TryWriteFile(home + "quenrix.ini", text);
      }
    }

    const auto records = Search();
    if (!c.reported) {
      EXPECT_EQ(records->entries[0].Found, 0) << c.name;
      EXPECT_TRUE(OnlyFirstFoundWritten(*records)) << c.name;
      continue;
    }
    ExpectOneEntry(*records, c.name);
    const InstallationRecord &entry = records->entries[0];
    EXPECT_EQ(std::string(entry.ConfigPath), home + "quenrix.ini") << c.name;
    const std::string log =
        c.configured_length > 0 ? configured : home + "quenrix.log";
    EXPECT_EQ(std::string(entry.LogPath), log) << c.name;
    EXPECT_EQ(entry.LogEnabled, c.configured_length > 0 ? 'L' : 0) << c.name;
  }
}

TEST_F(Discovery, EnableLogWritesDefaultLogAndKeepsTheRestOfTheFile) {
  const std::string home = InScratch("MAIL/");
  const std::string config_path = home + "quenrix.ini";
  const std::string before =
      "; Quenrix settings\r\n"
      "[Modem]\r\n"
      "Port=COM2\r\n"
      "[PathNames]\r\n"
      "Inbound=D:\\IN\\\r\n"
      "[Last]\r\n"
      "X=1\r\n";
  kyv_test::SetHomeDir(home);
  WriteFile(config_path, before);
  const auto first = Search();
  ASSERT_EQ(first->entries[0].Found, 1);
  ASSERT_EQ(first->entries[0].LogEnabled, 0);

  const GuardedRecords kept = *first;
  EXPECT_EQ(kyv_test::Plugin().EnableLog(&first->entries[0]), 1);
  EXPECT_EQ(std::memcmp(&kept, first.get(), sizeof kept), 0)
      << "the record changed";
  const std::string log = home + "quenrix.log";
  EXPECT_EQ(ReadFile(config_path),
            "; Quenrix settings\r\n"
            "[Modem]\r\n"
            "Port=COM2\r\n"
            "[PathNames]\r\n"
            "Inbound=D:\\IN\\\r\n"
            "LogFileName=" +
                log +
                "\r\n"
                "[Last]\r\n"
                "X=1\r\n");

  // Now the log is on, with the first character's code: 68 for "D:\...".
  const auto second = Search();
  ExpectOneEntry(*second, "after EnableLog");
  EXPECT_EQ(std::string(second->entries[0].LogPath), log);
  EXPECT_EQ(second->entries[0].LogEnabled, CodeOf(log[0]));
}

TEST_F(Discovery, EnableLogCreatesMissingFile) {
  const std::string home = InScratch("MAIL/");
  kyv_test::SetHomeDir(home);
  std::filesystem::create_directories(home);
  const auto records = Search();
  ASSERT_EQ(records->entries[0].Found, 1);
  EXPECT_EQ(kyv_test::Plugin().EnableLog(&records->entries[0]), 1);
  EXPECT_EQ(ReadFile(home + "quenrix.ini"),
            "[PathNames]\r\nLogFileName=" + home + "quenrix.log\r\n");
}

TEST_F(Discovery, EnableLogFailureLeavesFileAsItWas) {
  const std::string content = "[PathNames]\r\nLogFileName=E:\\OLD.LOG\r\n";
  const std::string config_path = InScratch("MAIL/quenrix.ini");
  WriteFile(config_path, content);
  InstallationRecord record = {};
  std::strcpy(record.LogPath, "E:\\NEW.LOG");

  std::strcpy(record.ConfigPath, InScratch("NOPE/quenrix.ini").c_str());
  EXPECT_EQ(kyv_test::Plugin().EnableLog(&record), 0) << "missing folder";
  EXPECT_FALSE(std::filesystem::exists(InScratch("NOPE")));

  // A path of 260 characters, beyond the Windows profile functions.
  const std::string long_folder =
      InScratch(std::string(260 - 12 - ScratchRoot().size(), 'H'));
  const std::string long_path =
      long_folder + kyv_test::PathSeparator() + "quenrix.ini";
  ASSERT_EQ(long_path.size(), 260u);
  TryWriteFile(long_path, content);
  std::strcpy(record.ConfigPath, long_path.c_str());
  EXPECT_EQ(kyv_test::Plugin().EnableLog(&record), 0) << "260 characters";
  if (kyv_test::PathSeparator() == '/') {  // only there could it be made
    EXPECT_EQ(ReadFile(long_path), content) << "260 characters";
  }
  std::error_code ignored;
  std::filesystem::remove_all(long_folder, ignored);

  std::strcpy(record.ConfigPath, config_path.c_str());
  {
    kyv_test::WriteBlocker blocked(config_path);
    EXPECT_EQ(kyv_test::Plugin().EnableLog(&record), 0) << "unwritable file";
  }
  EXPECT_EQ(ReadFile(config_path), content);
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(InScratch("MAIL")),
                    std::filesystem::directory_iterator()),
      1)
      << "a file was left beside the configuration";
}

TEST_F(Discovery, EnableLogRefusesFieldsWithoutTerminator) {
  const std::string config_path = InScratch("MAIL/quenrix.ini");
  const std::string content = "[PathNames]\r\nLogFileName=E:\\OLD.LOG\r\n";
  WriteFile(config_path, content);
  const struct {
    const char *name;
    bool log_full;
    bool config_full;
  } cases[] = {{"LogPath full", true, false}, {"ConfigPath full", false, true}};
  for (const auto &c : cases) {
    // On the heap alone, so that a read past the record is caught.
    auto record = std::make_unique<InstallationRecord>();
    std::memset(record.get(), 'A', sizeof *record);
    if (!c.log_full) std::strcpy(record->LogPath, "E:\\NEW.LOG");
    if (!c.config_full) std::strcpy(record->ConfigPath, config_path.c_str());
    EXPECT_EQ(kyv_test::Plugin().EnableLog(record.get()), 0) << c.name;
    EXPECT_EQ(ReadFile(config_path), content) << c.name;
  }
}

}  // namespace
