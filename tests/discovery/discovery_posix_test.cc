// The stand-ins' files: where the registry file is found, how a write
// replaces or rewrites the configuration file, and what it keeps.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "discovery/installation.h"
#include "discovery/platform.h"
#include "support/test_support.h"

namespace {

using kyv_test::ReadFile;

using kyv::RegistryRead;
using namespace std::string_literals;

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

struct stat StatusOf(const std::string &path) {
  struct stat status = {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

// Runs work in a child process, switched to uid and gid (with gid its only
// group) when uid is not -1. Returns the child's exit status, or 128 plus
// the signal that ended it.
int InChild(const std::function<bool()> &work, uid_t uid = uid_t(-1),
            gid_t gid = gid_t(-1)) {
  const pid_t child = fork();
  if (child == 0) {
    if (uid != uid_t(-1) &&
        (setgroups(1, &gid) != 0 || setresgid(gid, gid, gid) != 0 ||
         setresuid(uid, uid, uid) != 0)) {
      _exit(2);
    }
    _exit(work() ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Makes the file at path size bytes long without writing them.
void Stretch(const std::string &path, off_t size) {
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(ftruncate(fd, size), 0) << path;
  close(fd);
}

// The file written with the file size limit set to limit bytes, in a child
// that the limit's signal ends.
int WriteUnderSizeLimit(const std::string &path, rlim_t limit) {
  return InChild([&] {
    std::signal(SIGXFSZ, SIG_DFL);
    struct rlimit small = {limit, limit};
    return setrlimit(RLIMIT_FSIZE, &small) == 0 &&
           kyv::WriteProfileEntry(path.c_str(), "PathNames", "LogFileName",
                                  "E:\\NEW");
  });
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
  // An empty folder with the configuration file holding content, given a
  // second name outside the folder when linked. Returns that name.
  std::string StartOver(const std::string &content, bool linked) {
    kyv_test::ClearScratch();
    std::filesystem::create_directory(folder_);
    WriteFile(config_, content);
    const std::string other = kyv_test::ScratchRoot() + "linked.ini";
    if (linked) {
      EXPECT_EQ(link(config_.c_str(), other.c_str()), 0);
    }
    return other;
  }
  // The folder's entries but the configuration file and name.
  std::string Beside(const std::string &name = "quenrix.ini") const {
    std::string others;
    for (const auto &entry : std::filesystem::directory_iterator(folder_)) {
      const std::string entry_name = entry.path().filename().string();
      if (entry_name != name) others += entry_name + " ";
    }
    return others;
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

// As on a full disk: the new file cannot be written whole. A file
// rewritten in place (it has a second link) gets its old content back.
TEST_F(StandIns, WriteCutShortLeavesTheOldFileAndNothingBeside) {
  const std::string content = "[PathNames]\n" + std::string(4000, ';') + "\n";
  const struct {
    const char *name;
    bool linked;
    rlim_t limit;
  } cases[] = {
      {"replaced", false, 1000},
      {"in place, the copy fitting", true, content.size() + 5},
  };
  for (const auto &c : cases) {
    const std::string other = StartOver(content, c.linked);
    struct rlimit kept;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    struct rlimit small = kept;
    small.rlim_cur = c.limit;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = Write("E:\\NEW");
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(written) << c.name;
    EXPECT_EQ(ReadFile(config_), content) << c.name;
    EXPECT_EQ(StatusOf(config_).st_nlink, c.linked ? 2u : 1u) << c.name;
    EXPECT_EQ(Beside(), "") << c.name;
  }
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

TEST_F(StandIns, HardLinkedFileStaysOneFile) {
  WriteFile(config_, "[PathNames]\nLogFileName=E:\\OLD\n");
  const std::string other = kyv_test::ScratchRoot() + "linked.ini";
  ASSERT_EQ(link(config_.c_str(), other.c_str()), 0);
  const ino_t inode = StatusOf(config_).st_ino;
  ASSERT_TRUE(Write("E:\\NEW"));
  EXPECT_EQ(ReadFile(config_), "[PathNames]\nLogFileName=E:\\NEW\n");
  EXPECT_EQ(ReadFile(other), ReadFile(config_));
  EXPECT_EQ(StatusOf(config_).st_ino, inode);
  EXPECT_EQ(StatusOf(config_).st_nlink, 2u);
  EXPECT_EQ(Beside(), "") << "the copy was left";
}

// An access list that lets user 4321 write the file, in the kernel's
// format: a version, then entries of tag, permissions and id.
std::string AccessList() {
  const uint32_t kNoId = 0xFFFFFFFF;
  const struct {
    uint16_t tag;
    uint16_t permissions;
    uint32_t id;
  } entries[] = {
      {0x01, 6, kNoId},  // owner
      {0x02, 6, 4321},   // user 4321
      {0x04, 4, kNoId},  // group
      {0x10, 6, kNoId},  // mask
      {0x20, 0, kNoId},  // others
  };
  std::string bytes;
  const auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
      bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
  };
  put(2, 4);
  for (const auto &entry : entries) {
    put(entry.tag, 2);
    put(entry.permissions, 2);
    put(entry.id, 4);
  }
  return bytes;
}

TEST_F(StandIns, FileWithAnAccessListKeepsIt) {
  WriteFile(config_, "[PathNames]\nLogFileName=E:\\OLD\n");
  const std::string list = AccessList();
  if (setxattr(config_.c_str(), "system.posix_acl_access", list.data(),
               list.size(), 0) != 0) {
    GTEST_SKIP() << "the file system here takes no access lists";
  }
  const ino_t inode = StatusOf(config_).st_ino;
  ASSERT_TRUE(Write("E:\\NEW"));
  EXPECT_EQ(ReadFile(config_), "[PathNames]\nLogFileName=E:\\NEW\n");
  EXPECT_EQ(StatusOf(config_).st_ino, inode);
  EXPECT_EQ(getxattr(config_.c_str(), "system.posix_acl_access", nullptr, 0),
            static_cast<ssize_t>(list.size()));
  EXPECT_EQ(Beside(), "");
}

// A write that a crash interrupts leaves the file whole (a new file not
// yet renamed over it), or a whole copy beside a file rewritten in part.
// The next write removes what was left, and starts from the copy.
TEST_F(StandIns, NextWriteClearsWhatAnInterruptedWriteLeft) {
  // The new value is longer than the old, so the new file is too.
  const std::string content =
      "[PathNames]\nLogFileName=E:\\O\n" + std::string(4000, ';') + "\n";
  const std::string expected =
      "[PathNames]\nLogFileName=E:\\NEW\n" + std::string(4000, ';') + "\n";
  const struct {
    const char *name;
    bool linked;      // a second link: the file is rewritten in place
    rlim_t limit;     // the file size limit that ends the first write
    bool file_whole;  // the file after the crash is the old one
  } cases[] = {
      {"replacement cut short", false, 1000, true},
      {"copy cut short", true, 1000, true},
      {"rewrite in place cut short", true, content.size() + 1, false},
  };
  for (const auto &c : cases) {
    const std::string other = StartOver(content, c.linked);

    EXPECT_EQ(WriteUnderSizeLimit(config_, c.limit), 128 + SIGXFSZ) << c.name;
    EXPECT_NE(Beside(), "") << c.name << ": nothing left to clear";
    EXPECT_EQ(ReadFile(config_) == content, c.file_whole) << c.name;

    ASSERT_TRUE(Write("E:\\NEW")) << c.name;
    EXPECT_EQ(ReadFile(config_), expected) << c.name;
    if (c.linked) {
      EXPECT_EQ(ReadFile(other), expected) << c.name;
    }
    EXPECT_EQ(Beside(), "") << c.name;
  }
}

// A rewrite in place cut short by the file size limit, then the file
// edited by the sysop or not. The next write starts from the copy only
// when the file is still what the cut-short rewrite left; an edit is kept.
TEST_F(StandIns, EditAfterAnInterruptedRewriteIsKept) {
  const std::string tail = std::string(3000, ';') + "\n";
  const std::string content = "[PathNames]\nLogFileName=E:\\O\n" + tail;
  // The cut-short rewrite sets a long value: its record and the copy fit
  // under the limit, the new file does not.
  const std::string long_value = "E:\\" + std::string(500, 'L');
  const std::string cut =
      ("[PathNames]\nLogFileName=" + long_value + "\n" + tail)
          .substr(0, content.size() + 1);
  const std::string edited = "[PathNames]\nLogFileName=E:\\MINE\nSysop=1\n";
  const std::string cut_tail = cut.substr(cut.find(';'));
  const struct {
    const char *name;
    std::function<void()> edit;  // null: the file is left as the cut left it
    std::string expected;        // after the next write of E:\NEW
  } cases[] = {
      {"not edited: the copy is taken", nullptr,
       "[PathNames]\nLogFileName=E:\\NEW\n" + tail},
      {"rewritten in place", [&] { WriteFile(config_, edited); },
       "[PathNames]\nLogFileName=E:\\NEW\nSysop=1\n"},
      {"saved as a new file in its place",
       [&] {
         WriteFile(config_ + ".new", edited);
         ASSERT_EQ(rename((config_ + ".new").c_str(), config_.c_str()), 0);
       },
       "[PathNames]\nLogFileName=E:\\NEW\nSysop=1\n"},
      {"a section appended",
       [&] { WriteFile(config_, cut + "\n[Sysop]\nName=Ann\n"); },
       "[PathNames]\nLogFileName=E:\\NEW\n" + cut_tail +
           "\n[Sysop]\nName=Ann\n"},
      {"one byte changed",
       [&] {
         std::string changed = cut;
         changed[changed.size() - 1] = '#';
         WriteFile(config_, changed);
       },
       "[PathNames]\nLogFileName=E:\\NEW\n" +
           cut_tail.substr(0, cut_tail.size() - 1) + "#"},
  };
  for (const auto &c : cases) {
    StartOver(content, true);
    const std::string limited = config_;
    EXPECT_EQ(InChild([&] {
                std::signal(SIGXFSZ, SIG_DFL);
                struct rlimit small = {content.size() + 1, content.size() + 1};
                return setrlimit(RLIMIT_FSIZE, &small) == 0 &&
                       kyv::WriteProfileEntry(limited.c_str(), "PathNames",
                                              "LogFileName",
                                              long_value.c_str());
              }),
              128 + SIGXFSZ)
        << c.name;
    ASSERT_EQ(ReadFile(config_), cut) << c.name;
    if (c.edit) c.edit();

    ASSERT_TRUE(Write("E:\\NEW")) << c.name;
    EXPECT_EQ(ReadFile(config_), c.expected) << c.name;
    EXPECT_EQ(Beside(), "") << c.name << ": the stale copy stayed";
  }
}

// Copies without their record, as an earlier kind of write left them, or
// with a record made for other bytes, are never taken for the file.
TEST_F(StandIns, CopyWithoutItsRecordIsNeverTakenForTheFile) {
  const std::string copy = folder_ + "quenrix.ini.kyv-17-0.copy";
  const std::string record = folder_ + "quenrix.ini.kyv-17-0.record";
  const std::string other_copy = "[PathNames]\nLogFileName=E:\\COPY\n";
  const struct {
    const char *name;
    std::string record;  // "" for none
  } cases[] = {
      {"no record", ""},
      {"a record of other bytes",
       "kyv-rewrite 1 33 0123456789abcdef\nPathNames\0LogFileName\0E:\\X\0"s},
      {"not a record", "[PathNames]\nLogFileName=E:\\X\n"},
  };
  for (const auto &c : cases) {
    StartOver("[PathNames]\nLogFileName=E:\\OLD\nSysop=1\n", true);
    WriteFile(copy, other_copy);
    if (!c.record.empty()) WriteFile(record, c.record);
    ASSERT_TRUE(Write("E:\\NEW")) << c.name;
    EXPECT_EQ(ReadFile(config_), "[PathNames]\nLogFileName=E:\\NEW\nSysop=1\n")
        << c.name;
    EXPECT_EQ(Beside(), "") << c.name;
  }
}

// Processes writing one file at once take turns: the file always ends as
// one of them wrote it, whole, and nothing is left beside it.
TEST_F(StandIns, ConcurrentWritesTakeTurns) {
  constexpr int kWriters = 4;
  constexpr int kWrites = 40;
  // Values of different lengths, so that a mixed write shows.
  const auto ValueOf = [](int writer) {
    return "E:\\" + std::string(1 + 7 * static_cast<std::size_t>(writer),
                                static_cast<char>('a' + writer));
  };
  const std::string tail = std::string(3000, ';') + "\n";
  for (const bool linked : {false, true}) {
    StartOver("[PathNames]\nLogFileName=E:\\\n" + tail, linked);
    pid_t writers[kWriters];
    for (int w = 0; w < kWriters; ++w) {
      writers[w] = fork();
      if (writers[w] == 0) {
        const std::string value = ValueOf(w);
        bool all = true;
        for (int i = 0; i < kWrites; ++i) all = Write(value.c_str()) && all;
        _exit(all ? 0 : 1);
      }
    }
    for (const pid_t writer : writers) {
      int status = 0;
      ASSERT_EQ(waitpid(writer, &status, 0), writer);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << linked;
    }
    bool whole = false;
    const std::string now = ReadFile(config_);
    for (int w = 0; w < kWriters; ++w) {
      whole = whole ||
              now == "[PathNames]\nLogFileName=" + ValueOf(w) + "\n" + tail;
    }
    EXPECT_TRUE(whole) << linked << ": " << now.substr(0, 80);
    EXPECT_EQ(Beside(), "") << linked;
  }
}

// AutoSearch during EnableLog's rewrites in place (a second link keeps the
// file from being replaced) reads the file whole, before or after a write,
// never in between: readers take the writers' lock. Without it, 13 to 52 of
// some 30,000 reads during the 200 writes gave a cut path (in 36 runs of 36).
TEST_F(StandIns, SearchDuringRewritesInPlaceReadsTheFileWhole) {
  constexpr int kWrites = 200;
  const std::string paths[] = {"E:\\" + std::string(40, 'a'),
                               "E:\\LOGS\\" + std::string(400, 'b')};
  const std::string tail = std::string(3000, ';') + "\n";
  StartOver("[PathNames]\nLogFileName=" + paths[0] + "\n" + tail, true);
  kyv_test::SetHomeDir(folder_);
  InstallationRecord records[2][2] = {};
  for (int i = 0; i < 2; ++i) {
    std::snprintf(records[i][0].ConfigPath, sizeof records[i][0].ConfigPath,
                  "%s", config_.c_str());
    std::snprintf(records[i][0].LogPath, sizeof records[i][0].LogPath, "%s",
                  paths[i].c_str());
  }
  const pid_t writer = fork();
  if (writer == 0) {
    bool all = true;
    for (int i = 0; i < kWrites; ++i) {
      all = kyv_test::Plugin().EnableLog(&records[i % 2][0]) == 1 && all;
    }
    _exit(all ? 0 : 1);
  }
  // Reads until the writer is done.
  int reads = 0;
  int wrong = 0;
  std::string first_wrong;
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(writer, &status, WNOHANG)) == 0) {
    InstallationRecord found[2] = {};
    kyv_test::Plugin().AutoSearch(found);
    const std::string log = found[0].LogPath;
    ++reads;
    if (found[0].Found != 1 || (log != paths[0] && log != paths[1])) {
      if (wrong++ == 0) first_wrong = log.substr(0, 60);
    }
  }
  ASSERT_EQ(done, writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(wrong, 0) << "of " << reads << " reads; the first: " << first_wrong;
}

TEST_F(StandIns, OnlyTheLibrarysOwnLeftoversBesideTheFileGo) {
  WriteFile(config_, "[PathNames]\nLogFileName=E:\\OLD\n");
  const std::string gone[] = {"quenrix.ini.kyv-17-0.tmp",
                              "quenrix.ini.kyv-4711-12.tmp"};
  const std::string kept[] = {
      "quenrix.ini.kyv-17-0.tmp.keep", "quenrix.ini.kyv-17-.tmp",
      "quenrix.ini.kyv--0.tmp",        "quenrix.ini.kyv-x-0.tmp",
      "quenrix.ini.kyv-17-0",          "quenrix.ini.17-0.tmp",
      "other.ini.kyv-17-0.tmp",        "quenrix.inix.kyv-17-0.tmp",
      "quenrix.ini.kyv-17-0.copyx",
  };
  for (const auto &name : gone) WriteFile(folder_ + name, "x");
  for (const auto &name : kept) WriteFile(folder_ + name, "x");
  std::filesystem::create_directory(folder_ + "sub");
  WriteFile(folder_ + "sub/quenrix.ini.kyv-17-0.tmp", "x");
  ASSERT_TRUE(Write("E:\\NEW"));
  for (const auto &name : gone) {
    EXPECT_FALSE(std::filesystem::exists(folder_ + name)) << name;
  }
  for (const auto &name : kept) {
    EXPECT_TRUE(std::filesystem::exists(folder_ + name)) << name;
  }
  EXPECT_TRUE(
      std::filesystem::exists(folder_ + "sub/quenrix.ini.kyv-17-0.tmp"));
}

// A copy beside the file is taken as its content only when it is a file
// of the writer's own.
TEST_F(StandIns, ForeignCopyIsNeverTakenForTheFile) {
  const std::string content = "[PathNames]\nLogFileName=E:\\OLD\n";
  WriteFile(config_, content);
  const std::string planted = kyv_test::ScratchRoot() + "planted.ini";
  WriteFile(planted, "[Evil]\nX=1\n");
  const std::string copy = folder_ + "quenrix.ini.kyv-17-0.copy";
  ASSERT_EQ(symlink(planted.c_str(), copy.c_str()), 0);
  ASSERT_TRUE(Write("E:\\NEW"));
  EXPECT_EQ(ReadFile(config_), "[PathNames]\nLogFileName=E:\\NEW\n");
  if (geteuid() != 0) return;  // a file of another user needs root
  std::filesystem::remove(copy);
  WriteFile(copy, "[Evil]\nX=1\n");
  ASSERT_EQ(chown(copy.c_str(), 4321, 5678), 0);
  ASSERT_TRUE(Write("E:\\NEWER"));
  EXPECT_EQ(ReadFile(config_), "[PathNames]\nLogFileName=E:\\NEWER\n");
  EXPECT_TRUE(std::filesystem::exists(copy)) << "another user's file went";
}

// The registry file and the configuration file are read whole, so a file
// over 1 MiB is not read at all: as a file that cannot be read.
TEST_F(StandIns, FilesOverTheSizeLimitAreNotRead) {
  constexpr off_t kLimit = off_t{1} << 20;
  const std::string registry = kyv_test::ScratchRoot() + "big.reg";
  const std::string kept = std::getenv("KYV_REGISTRY_FILE");
  setenv("KYV_REGISTRY_FILE", registry.c_str(), 1);
  const struct {
    const char *name;
    off_t size;  // stretched to this size, unwritten bytes read as NULs
    bool read;
  } cases[] = {
      {"at the limit", kLimit, true},
      {"one byte over", kLimit + 1, false},
      {"4 GiB", off_t{4} << 30, false},
  };
  for (const auto &c : cases) {
    WriteFile(registry,
              "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Quenrix]\n"
              "\"HomeDir\"=\"/srv/q/\"\n");
    Stretch(registry, c.size);
    const std::string content = "[PathNames]\nLogFileName=E:\\OLD\n";
    WriteFile(config_, content);
    Stretch(config_, c.size);

    char home[64];
    EXPECT_EQ(kyv::ReadMachineString(kKeyPath, "HomeDir", home, sizeof home),
              c.read ? RegistryRead::kRead : RegistryRead::kNoKey)
        << c.name;
    char value[64];
    kyv::ReadProfileEntry(config_.c_str(), "PathNames", "LogFileName", "(none)",
                          value, sizeof value);
    EXPECT_STREQ(value, c.read ? "E:\\OLD" : "(none)") << c.name;
    EXPECT_EQ(Write("E:\\NEW"), c.read) << c.name;
    if (!c.read) {
      EXPECT_EQ(StatusOf(config_).st_size, c.size) << c.name;
      EXPECT_EQ(Beside(), "") << c.name;
    }
  }
  setenv("KYV_REGISTRY_FILE", kept.c_str(), 1);
}

// A file that its owner 1234 shares with group 5678, written by another
// member of the group, by its owner, or by a stranger.
TEST_F(StandIns, WriteKeepsOwnerGroupAndMode) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "files of other users, and switching to them, need root";
  }
  constexpr uid_t kOwner = 1234;
  constexpr gid_t kGroup = 5678;
  constexpr uid_t kMember = 4321;
  constexpr gid_t kOtherGroup = 9999;
  // Everyone may put files in the folder: only the file's own permissions
  // decide.
  ASSERT_EQ(chmod(kyv_test::ScratchRoot().c_str(), 0755), 0);
  const std::string content = "[PathNames]\nLogFileName=E:\\OLD\n";
  const struct {
    const char *name;
    mode_t mode;
    uid_t uid;
    gid_t gid;
    bool written;
    bool same_inode;
  } cases[] = {
      {"member, 660", 0660, kMember, kGroup, true, true},
      {"member, set-group-id without group execute", 02660, kMember, kGroup,
       true, true},
      {"member, set-user-id would be lost", 04660, kMember, kGroup, false,
       true},
      {"member, set-group-id would be lost", 02670, kMember, kGroup, false,
       true},
      {"owner", 0660, kOwner, kGroup, true, false},
      {"owner, set-user-id", 04660, kOwner, kGroup, true, false},
      {"owner outside the file's group", 0660, kOwner, kOtherGroup, true, true},
      {"stranger", 0660, kMember, kOtherGroup, false, true},
  };
  for (const auto &c : cases) {
    kyv_test::ClearScratch();
    ASSERT_EQ(mkdir(folder_.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
    WriteFile(config_, content);
    ASSERT_EQ(chown(config_.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(chmod(config_.c_str(), c.mode), 0);
    const struct stat before = StatusOf(config_);

    EXPECT_EQ(InChild([&] { return Write("E:\\NEW"); }, c.uid, c.gid),
              c.written ? 1 : 0)
        << c.name;
    const struct stat after = StatusOf(config_);
    EXPECT_EQ(ReadFile(config_),
              c.written ? "[PathNames]\nLogFileName=E:\\NEW\n" : content)
        << c.name;
    EXPECT_EQ(after.st_uid, kOwner) << c.name;
    EXPECT_EQ(after.st_gid, kGroup) << c.name;
    EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(after.st_ino == before.st_ino, c.same_inode) << c.name;
    EXPECT_EQ(Beside(), "") << c.name;
  }
}

}  // namespace
