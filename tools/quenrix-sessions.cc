// quenrix-sessions: lists the sessions of a Quenrix log. It loads the
// plug-in from beside itself, as a host does, and walks the log with it.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/plugin_host.h"
#include "lister/blocked_walk.h"
#include "lister/log_file.h"
#include "lister/options.h"
#include "lister/progress.h"
#include "lister/report.h"
#include "lister/terminal.h"

namespace {

using namespace kyv_lister;

constexpr char kSampleLogName[] = "sample.log";
constexpr char kRegistryKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Quenrix";

int Fail(int status, const std::string &message) {
  std::fprintf(stderr, "quenrix-sessions: %s\n", message.c_str());
  return status;
}

// A text field of a host record, read within its size.
template <std::size_t N>
std::string Field(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}

// Asks the library where the log is, and says where it looked.
int FindLogWithAutoSearch(const kyv_host::PluginApi &api, std::string *path) {
  InstallationRecord records[2] = {};
  api.AutoSearch(records);
  if (records[0].Found == 0) {
    return Fail(kExitNoInstallation,
                std::string("no Quenrix installation found (looked for "
                            "the registry key ") +
                    kRegistryKey + ", value HomeDir)");
  }
  *path = Field(records[0].LogPath);
  std::fprintf(
      stderr, "quenrix-sessions: found %s: configuration %s, log %s (%s)\n",
      Field(records[0].Name).c_str(), Field(records[0].ConfigPath).c_str(),
      path->c_str(),
      records[0].LogEnabled != 0 ? "switched on in the configuration"
                                 : "not switched on; the default file name");
  return kExitListed;
}

int OpenLog(const std::string &path, LogFile *file) {
  std::string reason;
  switch (file->Open(path, &reason)) {
    case OpenResult::kOpened:
      return kExitListed;
    case OpenResult::kMissing:
      return Fail(kExitMissing, "cannot find " + path + ": " + reason);
    case OpenResult::kDirectory:
      return Fail(kExitDirectory, path + " is a directory, not a log file");
    case OpenResult::kUnreadable:
      break;
  }
  return Fail(kExitUnreadable, "cannot read " + path + ": " + reason);
}

int ListSessions(const kyv_host::PluginApi &api, const Options &options,
                 const std::string &path) {
  LogFile file;
  if (const int status = OpenLog(path, &file); status != kExitListed) {
    return status;
  }
  Progress progress(StandardErrorIsTerminal(), file.size());
  file.set_on_progress(
      [&progress](std::uintmax_t done) { progress.Update(done); });
  WalkLimits limits;
  if (options.block_size != 0) limits.block_size = options.block_size;

  std::unique_ptr<Report> report;
  WalkStats stats;
  const WalkStatus status = WalkLog(
      file, api.GetItem, api.TestBlock, limits,
      [&](const SessionRecord &record) {
        // The header waits for TestBlock's answer.
        if (!report) report = MakeReport(options.format, stdout);
        report->Session(record);
      },
      &stats);
  progress.Finish();
  switch (status) {
    case WalkStatus::kDone:
      break;
    case WalkStatus::kEmpty:
      return Fail(kExitEmpty, path + " is empty");
    case WalkStatus::kNotALog:
      return Fail(kExitNotALog, path +
                                    " is not a Quenrix log (TestBlock "
                                    "found no stamped line in its first "
                                    "MiB)");
    case WalkStatus::kReadError:
      return Fail(kExitUnreadable,
                  "cannot read " + path + ": " + file.read_error());
    case WalkStatus::kBadPosition:
      return Fail(kExitLibrary,
                  "the library's GetItem answered with a position outside "
                  "the text it was given");
  }
  if (!report) report = MakeReport(options.format, stdout);
  report->Finish();
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return Fail(kExitOutputFailed, "cannot write the listing");
  }
  return kExitListed;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    return Fail(kExitUsage, error + " (see --help)");
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return kExitListed;
  }
  kyv_host::PluginApi api;
  const std::string dir = kyv_host::ExecutableDir();
  if (!kyv_host::LoadPlugin(dir + kyv_host::PluginFileName(), &api, &error)) {
    return Fail(kExitLibrary, error);
  }
  std::string path = options.log_path;
  if (options.auto_search) {
    if (const int status = FindLogWithAutoSearch(api, &path);
        status != kExitListed) {
      return status;
    }
  } else if (path.empty()) {
    path = dir + kSampleLogName;
  }
  return ListSessions(api, options, path);
}
