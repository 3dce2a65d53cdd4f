// The stand-ins' files: where the registry file is found, and how a write
// replaces the configuration file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "discovery/installation.h"
#include "discovery/platform.h"
#include "support/test_support.h"

namespace {

using kyv_test::ReadFile;

using kyv::RegistryRead;

constexpr char kKeyPath[] = "SOFTWARE\\Ostrevel\\Quenrix";

void WriteFile(const std::string &path, const std::string &content) {
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(content.data(), 1, content.size(), file);
  std::fclose(file);
}

std::size_t EntriesIn(const std::string &folder) {
  std::size_t count = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    static_cast<void>(entry);
    ++count;
  }
  return count;
}

mode_t ModeOf(const std::string &path) {
  struct stat status;
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode;
}

class StandIns : public ::testing::Test {
 protected:
  void SetUp() override {
    kyv_test::ClearScratch();
    folder_ = kyv_test::ScratchRoot() + "MAIL/";
    std::filesystem::create_directory(folder_);
    config_ = folder_ + "quenrix.ini";
  }
  void TearDown() override {
    chmod(folder_.c_str(), 0755);
    kyv_test::ClearScratch();
  }
  bool Write(const char *value) {
    return kyv::WriteProfileEntry(config_.c_str(), "PathNames", "LogFileName",
                                  value);
  }

  std::string folder_;
  std::string config_;
};

TEST_F(StandIns, RegistryFileNamedByTheEnvironment) {
  const std::string registry = kyv_test::ScratchRoot() + "other.reg";
  WriteFile(registry,
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Quenrix]\n"
            "\"HomeDir\"=\"/srv/quenrix/\"\n");
  const std::string kept = std::getenv("KYV_REGISTRY_FILE");
  const struct {
    const char *name;
    std::string file;
    RegistryRead expected;
    const char *home;
  } cases[] = {
      {"file named", registry, RegistryRead::kRead, "/srv/quenrix/"},
      {"file missing", registry + ".gone", RegistryRead::kNoKey, ""},
      {"a folder", kyv_test::ScratchRoot(), RegistryRead::kNoKey, ""},
  };
  for (const auto &c : cases) {
    setenv("KYV_REGISTRY_FILE", c.file.c_str(), 1);
    char home[64];
    EXPECT_EQ(kyv::ReadMachineString(kKeyPath, "HomeDir", home, sizeof home),
              c.expected)
        << c.name;
    EXPECT_STREQ(home, c.home) << c.name;
  }
  setenv("KYV_REGISTRY_FILE", kept.c_str(), 1);
}

TEST_F(StandIns, WriteKeepsEveryOtherByteOfTheFile) {
  const std::string before =
      "; Quenrix\n\n[Modem]\nPort = COM2\n\n[PathNames]\n  Inbound = D:\\IN\\ "
      "\n\n[Last]\r\nX=\"1\"";
  WriteFile(config_, before);
  ASSERT_TRUE(Write("E:\\X.LOG"));
  EXPECT_EQ(ReadFile(config_),
            "; Quenrix\n\n[Modem]\nPort = COM2\n\n[PathNames]\n  Inbound = "
            "D:\\IN\\ \nLogFileName=E:\\X.LOG\n\n[Last]\r\nX=\"1\"");
  ASSERT_TRUE(Write("F:\\Y.LOG"));
  char value[64];
  EXPECT_EQ(kyv::ReadProfileEntry(config_.c_str(), "pathnames", "logfilename",
                                  "", value, sizeof value),
            8u);
  EXPECT_STREQ(value, "F:\\Y.LOG");
}

TEST_F(StandIns, ReplacedFileKeepsItsPermissionsAndLeavesNothingBeside) {
  WriteFile(config_, "[PathNames]\nLogFileName=E:\\OLD\n");
  chmod(config_.c_str(), 0640);
  ASSERT_TRUE(Write("E:\\NEW"));
  EXPECT_EQ(ModeOf(config_) & 07777, 0640u);
  EXPECT_EQ(EntriesIn(folder_), 1u);
}

TEST_F(StandIns, SymbolicLinkStaysALink) {
  const std::string target = kyv_test::ScratchRoot() + "real.ini";
  WriteFile(target, "[PathNames]\nLogFileName=E:\\OLD\n");
  ASSERT_EQ(symlink(target.c_str(), config_.c_str()), 0);
  ASSERT_TRUE(Write("E:\\NEW"));
  EXPECT_TRUE(S_ISLNK(ModeOf(config_)));
  EXPECT_EQ(ReadFile(target), "[PathNames]\nLogFileName=E:\\NEW\n");
}

TEST_F(StandIns, FailedWriteLeavesTheFileAsItWas) {
  const std::string content = "[PathNames]\nLogFileName=E:\\OLD\n";
  const struct {
    const char *name;
    mode_t file_mode;  // 0: no file
    mode_t folder_mode;
  } cases[] = {
      {"read-only file", 0444, 0755},
      {"read-only folder", 0644, 0555},
      {"read-only folder, no file", 0, 0555},
  };
  for (const auto &c : cases) {
    chmod(folder_.c_str(), 0755);
    std::filesystem::remove(config_);
    if (c.file_mode != 0) {
      WriteFile(config_, content);
      chmod(config_.c_str(), c.file_mode);
    }
    chmod(folder_.c_str(), c.folder_mode);
    EXPECT_FALSE(Write("E:\\NEW")) << c.name;
    EXPECT_EQ(ReadFile(config_), c.file_mode != 0 ? content : "(missing)")
        << c.name;
    EXPECT_EQ(EntriesIn(folder_), c.file_mode != 0 ? 1u : 0u) << c.name;
  }
}

TEST_F(StandIns, WriteCutShortLeavesTheOldFileAndNoTemporary) {
  // As on a full disk: the new file cannot be written whole.
  const std::string content =
      "[PathNames]\nLogFileName=E:\\OLD\n" + std::string(4000, ';') + "\n";
  WriteFile(config_, content);
  struct rlimit kept;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
  struct rlimit small = kept;
  small.rlim_cur = 1000;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = Write("E:\\NEW");
  setrlimit(RLIMIT_FSIZE, &kept);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(config_), content);
  EXPECT_EQ(EntriesIn(folder_), 1u);
}

TEST_F(StandIns, ConfigurationThatIsNoRegularFile) {
  ASSERT_EQ(mkfifo(config_.c_str(), 0644), 0);
  char value[16];
  // Read without waiting for a writer: the file counts as missing.
  EXPECT_EQ(kyv::ReadProfileEntry(config_.c_str(), "PathNames", "LogFileName",
                                  "none", value, sizeof value),
            4u);
  EXPECT_STREQ(value, "none");
  EXPECT_FALSE(Write("E:\\NEW"));
  EXPECT_TRUE(S_ISFIFO(ModeOf(config_)));

  std::filesystem::remove(config_);
  std::filesystem::create_directory(config_);
  EXPECT_FALSE(Write("E:\\NEW")) << "a folder";
}

}  // namespace
