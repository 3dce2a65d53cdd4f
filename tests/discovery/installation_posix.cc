// The stand-ins' side: a registry file named by KYV_REGISTRY_FILE and a
// temporary folder, both private to the test process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "discovery/installation.h"

namespace kyv_test {
namespace {

constexpr char kKeyLine[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Quenrix]";

// The process's folder: the registry file beside the scratch folder, so
// that clearing the scratch keeps the registry. Removed at exit.
class ProcessFolder {
 public:
  ProcessFolder() {
    char pattern[] = "/tmp/kyv-discovery-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      ADD_FAILURE() << "no temporary folder";
      std::abort();
    }
    base_ = pattern;
    // Open to other users, whom some tests switch to.
    chmod(base_.c_str(), 0755);
    root_ = base_ + "/drive/";
    registry_ = base_ + "/registry.reg";
    std::filesystem::create_directory(root_);
    setenv("KYV_REGISTRY_FILE", registry_.c_str(), 1);
  }
  ~ProcessFolder() {
    std::error_code ignored;
    // Folders a test made read-only must be writable again to go.
    for (const auto &entry :
         std::filesystem::recursive_directory_iterator(base_, ignored)) {
      chmod(entry.path().c_str(), 0700);
    }
    std::filesystem::remove_all(base_, ignored);
  }
  const std::string &root() const { return root_; }
  const std::string &registry() const { return registry_; }

 private:
  std::string base_;
  std::string root_;
  std::string registry_;
};

const ProcessFolder &Folder() {
  static const ProcessFolder folder;
  return folder;
}

std::string Escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

void WriteRegistry(const std::string &body) {
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n" + body;
  FILE *file = std::fopen(Folder().registry().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

}  // namespace

const std::string &ScratchRoot() { return Folder().root(); }

char PathSeparator() { return '/'; }

void ClearScratch() {
  for (const auto &entry :
       std::filesystem::directory_iterator(Folder().root())) {
    std::filesystem::remove_all(entry.path());
  }
}

void SetHomeDir(const std::string &text) {
  WriteRegistry(std::string(kKeyLine) + "\r\n\"HomeDir\"=\"" + Escaped(text) +
                "\"\r\n");
}

void SetKeyWithoutHomeDir() {
  WriteRegistry(std::string(kKeyLine) + "\r\n\"Version\"=\"2.1\"\r\n");
}

void RemoveKey() {
  // A registry with a neighbour of the key, which must not count.
  WriteRegistry(
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Other]\r\n"
      "\"HomeDir\"=\"/srv/other/\"\r\n");
}

struct WriteBlocker::State {
  std::string path;
  mode_t mode;
};

WriteBlocker::WriteBlocker(const std::string &path)
    : state_(new State{path, 0}) {
  struct stat status;
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  state_->mode = status.st_mode & 07777;
  chmod(path.c_str(), state_->mode & ~mode_t{0222});
}

WriteBlocker::~WriteBlocker() { chmod(state_->path.c_str(), state_->mode); }

}  // namespace kyv_test
