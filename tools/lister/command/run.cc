#include "lister/command/run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "host/plugin_host.h"
#include "lister/command/exit_status.h"
#include "lister/command/history_alone.h"
#include "lister/command/log_opening.h"
#include "lister/command/options.h"
#include "lister/command/report_chain.h"
#include "lister/command/run_context.h"
#include "lister/command/run_logs.h"
#include "lister/command/run_output.h"
#include "lister/history/history.h"
#include "lister/live/top_view.h"
#include "lister/platform/console.h"
#include "lister/platform/file_system.h"
#include "lister/platform/network.h"
#include "lister/platform/terminal.h"
#include "lister/reading/compressed_source.h"
#include "lister/reading/log_file.h"
#include "lister/reading/years.h"
#include "lister/reports/report_file.h"

#ifndef KYV_VERSION
#error "the build gives the project's version as KYV_VERSION"
#endif

namespace kyv_lister {
namespace {

constexpr char kRegistryKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Quenrix";

// The zone the library reads the stamps in, for messages.
std::string StampZone() {
  const char *tz = std::getenv("TZ");
  return tz != nullptr ? std::string("TZ=") + tz : "the system's local zone";
}

// For tests: KYV_LISTER_HELD_IN_MEMORY=N keeps at most N held sessions in
// memory, in chunks of 2, and the rest in the temporary file.
void SetHeldSpillFromEnvironment() {
  const char *held = std::getenv("KYV_LISTER_HELD_IN_MEMORY");
  if (held == nullptr || *held == '\0') {
    ResetHeldSpill();
    return;
  }
  SetHeldSpillForTests(1, std::size_t(std::strtoull(held, nullptr, 10)));
}

// A text field of a host record, read within its size.
template <std::size_t N>
std::string Field(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}

std::string VersionText(const kyv_host::PluginApi &api,
                        const std::string &library) {
  std::string text = std::string("quenrix-sessions ") + KYV_VERSION + "\n";
  PluginInfo info{};
  info.Size = sizeof info;
  if (api.GetPluginInfo(&info) == 0 || info.Name == nullptr ||
      info.Description == nullptr) {
    return text + "plug-in " + library + ": GetPluginInfo gave nothing\n";
  }
  return text + "plug-in " + library + ": " + info.Name + " (" +
         info.Description + "), " + std::to_string(info.Info1) + "/" +
         std::to_string(info.Info2) + "\n";
}

// Asks the library where the log is, and says where it looked.
int FindLogWithAutoSearch(const Streams &io, const kyv_host::PluginApi &api,
                          bool quiet, std::string *path) {
  InstallationRecord records[2] = {};
  api.AutoSearch(records);
  if (records[0].Found == 0) {
    return Fail(io, kExitNoInstallation,
                "no Quenrix installation found (looked for " +
                    RegistryKeySource(kRegistryKey) + ", value HomeDir)");
  }
  *path = Field(records[0].LogPath);
  if (quiet) return kExitListed;
  Tell(io.err, "found " + Field(records[0].Name) + " through " +
                   RegistryKeySource(kRegistryKey) + ": configuration " +
                   Field(records[0].ConfigPath) + ", log " + *path + " (" +
                   (records[0].LogEnabled != 0
                        ? "switched on in the configuration"
                        : "not switched on; the default file name") +
                   ")");
  return kExitListed;
}

// No LOG, and standard input a terminal: one line, which names an option
// that took what looks like the log.
std::string NoLogMessage(const Settings &settings) {
  std::string message = "no LOG given, and standard input is a terminal";
  for (const auto &[option, path] :
       {std::pair<const char *, const std::string &>{"--html",
                                                     settings.html_path},
        {"--metrics", settings.metrics_path}}) {
    if (LooksLikeLogName(path)) {
      message += std::string("; ") + option + " took " + path +
                 ", which looks like a log: name the file after " + option +
                 ", then the log";
      break;
    }
  }
  return message + " (see --help)";
}

// The logs to list, or an exit status other than kExitListed.
int ChooseLogs(const Streams &io, const kyv_host::PluginApi &api,
               const Settings &settings, std::vector<std::string> *paths) {
  *paths = settings.log_paths;
  if (settings.auto_search) {
    std::string path;
    const int status = FindLogWithAutoSearch(io, api, settings.quiet, &path);
    paths->assign(1, path);
    return status;
  }
  if (paths->empty()) {
    if (StandardInputIsTerminal())
      return Fail(io, kExitUsage, NoLogMessage(settings));
    paths->assign(1, kStandardInput);
  }
  return kExitListed;
}

// Whether the file at path begins with a compressed format's magic: such a
// file is never appended to, so it is never the one followed.
bool IsCompressedFile(const std::string &path) {
  std::string reason;
  bool missing = false;
  std::FILE *file = OpenForReading(path, &reason, &missing);
  if (file == nullptr) return false;
  char magic[kMagicBytes];
  const std::size_t got = std::fread(magic, 1, sizeof magic, file);
  std::fclose(file);
  return CompressionOf(std::string_view(magic, got)) != Compression::kNone;
}

// With --follow every plain log is followed at once, and a compressed one,
// never appended to, is read whole before them. The followed files are
// read to their ends so far in the order of their dates (the oldest first;
// of equal dates, the order given), so that a shell's q.log*, newest
// first, lists a rotated set in time order. Only files have a date to go
// by: with a stream or a FIFO among them, the order given holds. Returns
// how many logs, at the front, are read whole; a run without a plain log
// follows its last one (which --follow then refuses).
std::size_t OrderForFollowing(std::vector<std::string> *paths) {
  std::vector<std::string> compressed;
  std::vector<std::pair<int64_t, std::string>> plain;
  bool all_files = true;
  for (const std::string &path : *paths) {
    std::string reason;
    const FileFacts facts =
        path == kStandardInput ? FileFacts{} : LookUpPath(path, &reason);
    if (facts.kind != FileKind::kRegular) all_files = false;
    if (facts.kind == FileKind::kRegular && IsCompressedFile(path)) {
      compressed.push_back(path);
    } else {
      plain.emplace_back(facts.modified, path);
    }
  }
  if (plain.empty()) return paths->size() - 1;
  if (all_files) {
    std::stable_sort(
        plain.begin(), plain.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; });
  }
  *paths = std::move(compressed);
  const std::size_t whole = paths->size();
  for (auto &[modified, path] : plain) paths->push_back(std::move(path));
  return whole;
}

// Lists the logs into the reports, or into view when not null.
int ListLogs(const Streams &io, const kyv_host::PluginApi &api,
             Settings settings, std::vector<std::string> paths,
             SessionSink *view, PageServer *server = nullptr) {
  std::string error;
  const bool follow_last = settings.follow;
  // The logs read whole come first, then the followed ones.
  std::size_t whole = paths.size();
  if (follow_last) {
    whole = OrderForFollowing(&paths);
    StopOnSignals(&g_stop_following);
  }
  const int64_t now = int64_t(std::time(nullptr));
  LibraryClock clock(api.GetDateTime, now);
  if (!ResolveDates(NowOnListingClock(settings, &clock, now), &settings,
                    &error)) {
    return Fail(io, kExitUsage, error + " (see --help)");
  }
  std::unique_ptr<History> history;
  if (!settings.db_path.empty()) {
    // A followed log's sessions go in as they come.
    HistoryLimits limits = HistoryLimitsOfRun(&clock);
    if (follow_last) limits.batch = 1;
    const HistoryStatus opened = OpenHistory(
        settings.db_path, HistoryMode::kAdd, limits, &history, &error);
    if (opened != HistoryStatus::kOpened) {
      return HistoryFailure(io, opened, error);
    }
    if (history->upgraded() != 0 && !settings.quiet) {
      Tell(io.err, settings.db_path + ": upgraded the history to schema " +
                       std::to_string(kHistorySchemaVersion) + " (" +
                       std::to_string(history->upgraded()) +
                       " sessions), each stamp read from its UTC start in " +
                       StampZone());
    }
    if (history->remotes_converted() != 0 && !settings.quiet) {
      Tell(io.err,
           settings.db_path + ": upgraded the history to schema " +
               std::to_string(kHistorySchemaVersion) + ": the remotes of " +
               std::to_string(history->remotes_converted()) +
               " sessions, stored as the log's 8-bit bytes, were read as "
               "Latin-1 and are stored as UTF-8 (this run reads its logs as " +
               CharsetName(settings.charset) + ", --charset)");
    }
    if (history->new_year_repaired() != 0 && !settings.quiet) {
      std::fprintf(
          io.err,
          "quenrix-sessions: %s: %llu sessions over New Year's midnight had "
          "their end a year early; set right (%llu of them were there "
          "already, and kept once)\n",
          settings.db_path.c_str(),
          static_cast<unsigned long long>(history->new_year_repaired()),
          static_cast<unsigned long long>(history->new_year_merged()));
    }
  }
  RunLogs run_logs(io, api, settings, history.get(), &clock, now, view, server);
  int status = kExitListed;
  bool empty_only = true;  // no log so far had a byte
  // Several followed logs are followed at once.
  const std::size_t followed = paths.size() - whole;
  run_logs.WalkAhead(std::vector<std::string>(
      paths.begin(), paths.begin() + std::ptrdiff_t(whole)));
  std::vector<int> statuses;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i >= whole && followed > 1 && statuses.empty()) {
      statuses = run_logs.FollowAll(std::vector<std::string>(
          paths.begin() + std::ptrdiff_t(whole), paths.end()));
    }
    const int file_status = i < whole       ? run_logs.List(paths[i], false)
                            : followed == 1 ? run_logs.List(paths[i], true)
                                            : statuses[i - whole];
    if (run_logs.output_failed() || g_stop_following != 0) break;
    // A library that misbehaves is not asked about the other logs; those
    // read before are listed.
    if (file_status == kExitLibrary) {
      status = file_status;
      empty_only = false;
      break;
    }
    // An empty log (the current one just after a rotation, say) is told
    // but fails the run only when no log had anything.
    if (file_status == kExitEmpty) continue;
    empty_only = false;
    if (status == kExitListed) status = file_status;
  }
  if (empty_only && status == kExitListed && g_stop_following == 0) {
    status = kExitEmpty;
    // A quiet run told no empty log so far.
    if (settings.quiet) Fail(io, status, run_logs.empty_logs() + " is empty");
  }
  status = run_logs.Finish(status);
  // Each log's mark once its sessions are all in: a run that fails or
  // stops before then reads them again next time.
  if (history && history->error().empty() && !run_logs.output_failed() &&
      g_stop_following == 0 &&
      !history->RememberLogs(run_logs.marks(), run_logs.mark_paths(), now) &&
      status == kExitListed) {
    status = Fail(io, kExitHistoryFailed, history->error());
  }
  if (history && !settings.quiet) {
    Tell(io.err, settings.db_path + ": " + std::to_string(history->added()) +
                     " added, " + std::to_string(history->already_there()) +
                     " already there");
  }
  return status;
}

// --top: the view takes the terminal, and the run's messages wait in a
// file until the terminal is given back.
int ListLogsOnTopView(const Streams &io, const kyv_host::PluginApi &api,
                      const Settings &settings,
                      const std::vector<std::string> &paths) {
  StopOnSignals(&g_stop_following);
  std::string error;
  std::unique_ptr<Terminal> terminal = OpenTerminal(&error);
  if (!terminal) return Fail(io, kExitOutputFailed, error);
  std::string logs;
  for (const std::string &path : paths) {
    logs += (logs.empty() ? "" : ", ") + ShownName(path);
  }
  std::FILE *held = std::tmpfile();
  const Streams quiet_io{io.out, held != nullptr ? held : io.err};
  std::unique_ptr<TopView> view = MakeTopView(
      std::move(terminal), settings.filter.zone, logs, StopAsIfInterrupted);
  const int status = ListLogs(quiet_io, api, settings, paths, view.get());
  view.reset();
  if (held != nullptr) {
    std::rewind(held);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, held)) > 0;) {
      std::fwrite(buffer, 1, n, io.err);
    }
    std::fclose(held);
  }
  return status;
}

// --serve: the server listens before any log is read, so that an address
// it cannot have is told at once.
int ListLogsServed(const Streams &io, const kyv_host::PluginApi &api,
                   const Settings &settings,
                   const std::vector<std::string> &paths) {
  StopOnSignals(&g_stop_following);
  std::string error;
  std::unique_ptr<PageServer> server = StartPageServer(
      settings.serve_host, settings.serve_port, ServerLimits{}, &error);
  if (!server) return Fail(io, kExitOutputFailed, error);
  if (!settings.quiet) {
    std::fprintf(io.err, "quenrix-sessions: serving the report at %s\n",
                 server->url().c_str());
    std::fflush(io.err);
  }
  return ListLogs(io, api, settings, paths, nullptr, server.get());
}

}  // namespace

int RunLister(const std::vector<std::string> &args, std::FILE *out,
              std::FILE *err) {
  const Streams io{out, err};
  std::vector<const char *> argv;
  for (const std::string &arg : args) argv.push_back(arg.c_str());
  Settings settings;
  std::string error;
  if (!ParseOptions(int(argv.size()), argv.data(), &settings, &error)) {
    return Fail(io, kExitUsage, error + " (see --help)");
  }
  if (settings.help) return WriteAll(io, UsageText());
  SetHeldSpillFromEnvironment();
  if (!OutputFilesReplaceable(settings, &error)) {
    return Fail(io, kExitUsage, error + " (see --help)");
  }
  const bool history_alone = !settings.db_path.empty() &&
                             settings.log_paths.empty() &&
                             !settings.auto_search;
  if (history_alone) return ListHistory(io, settings);

  kyv_host::PluginApi api;
  std::string library;
  if (!kyv_host::LoadPluginBesideProgram(&api, &library, &error)) {
    return Fail(io, kExitLibrary, error);
  }
  if (settings.version) return WriteAll(io, VersionText(api, library));

  std::vector<std::string> paths;
  if (const int status = ChooseLogs(io, api, settings, &paths);
      status != kExitListed) {
    return status;
  }
  if (settings.top) return ListLogsOnTopView(io, api, settings, paths);
  if (settings.serve) return ListLogsServed(io, api, settings, paths);
  return ListLogs(io, api, settings, paths, nullptr);
}

}  // namespace kyv_lister
