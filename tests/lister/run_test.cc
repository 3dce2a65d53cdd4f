// The run as a whole, from the arguments to the exit status: the library
// loaded from beside the test, the logs, the messages.
#include "lister/command/run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "host/plugin_host.h"
#include "pipe.h"
#include "records.h"

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunWith(std::vector<std::string> args) {
  args.insert(args.begin(), "quenrix-sessions");
  kyv_test::Captured out, err;
  const int status = kyv_lister::RunLister(args, out.file(), err.file());
  return {status, out.Text(), err.Text()};
}

// The messages without the note that a log's years were counted back from
// today: the sample beside the test has the date of the build, which may be
// the day of the run.
std::string WithoutTodaysNote(const std::string &err) {
  std::string kept;
  for (std::size_t at = 0; at < err.size();) {
    std::size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(at, end - at);
    if (line.find("are counted back from today") == std::string::npos) {
      kept += line;
    }
    at = end;
  }
  return kept;
}

// A file of the test's own in the working folder, removed afterwards.
class TempFile {
 public:
  TempFile(const char *name, const std::string &bytes) : name_(name) {
    std::FILE *f = std::fopen(name, "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~TempFile() { std::remove(name_); }

 private:
  const char *name_;
};

TEST(Run, GivesEachOutcomeItsStatusAndMessage) {
  const std::string sample = kyv_host::ExecutableDir() + "sample.log";
  const TempFile empty("run_test_empty.log", "");
  const TempFile text("run_test_text.log", "no stamps here\nat all\n");
  const struct {
    std::vector<std::string> args;
    int status;
    const char *out_part;  // in the listing, or "" for none
    const char *err_part;  // in the messages, or "" for none
  } cases[] = {
      {{sample}, 0, "Sessions: 29 (17 out, 12 in)", ""},
      // A session found in two logs is listed once.
      {{sample, sample}, 0, "Sessions: 29 (17 out, 12 in)", ""},
      {{"--csv", sample}, 0, "start,duration,direction,speed,remote", ""},
      {{"--by", "remote", sample}, 0, "2:5020/1@fidonet", ""},
      {{"--bogus"}, 2, "", "unknown option --bogus (see --help)"},
      {{"run_test_missing.log"}, 4, "", "cannot find run_test_missing.log"},
      {{"."}, 6, "", ". is a directory"},
      {{"run_test_empty.log"}, 7, "", "run_test_empty.log is empty"},
      {{"run_test_text.log"}, 8, "", "is not a Quenrix log"},
  };
  for (const auto &c : cases) {
    const Outcome o = RunWith(c.args);
    const std::string line = c.args.back();
    EXPECT_EQ(o.status, c.status) << line << "\n" << o.err;
    EXPECT_NE(o.out.find(c.out_part), std::string::npos) << line;
    EXPECT_NE(o.err.find(c.err_part), std::string::npos) << line << o.err;
    if (*c.out_part == '\0') {
      EXPECT_EQ(o.out, "") << line;
    }
    if (*c.err_part == '\0') {
      EXPECT_EQ(WithoutTodaysNote(o.err), "") << line;
    }
  }
}

TEST(Run, QuietSaysOnlyTheErrors) {
  // Stamps that run back in time over New Year: a note on the years.
  const TempFile log(
      "run_test_new_year.log",
      "31.12 23:50:00 Dial: 2:5020/1 (555-0100) |\r\nCONNECT 33600\r\n"
      "31.12 23:50:05 2:5020/1@fidonet Hub\r\n"
      "31.12 23:55:00 End EMSI session: 1/2\r\n"
      "01.01 00:10:00 Dial: 2:5020/1 (555-0100) |\r\nCONNECT 33600\r\n"
      "01.01 00:10:05 2:5020/1@fidonet Hub\r\n"
      "01.01 00:15:00 End EMSI session: 3/4\r\n"
      "01.01 00:20:00 Dial: 2:5020/1 (555-0100) |\r\nCONNECT 33600\r\n"
      "01.01 00:20:05 2:5020/1@fidonet Hub\r\n"
      "01.01 00:21");
  const TempFile empty("run_test_quiet_empty.log", "");
  const struct {
    std::vector<std::string> args;
    int status;
    std::vector<const char *> err_parts;  // each once; nothing else
  } cases[] = {
      {{"run_test_new_year.log"},
       0,
       {"its stamps run back in time", "ends inside a line"}},
      {{"--quiet", "run_test_new_year.log"}, 0, {}},
      {{"-q", "run_test_new_year.log", "run_test_quiet_empty.log"}, 0, {}},
      {{"-q", "run_test_quiet_empty.log"},
       7,
       {"quenrix-sessions: run_test_quiet_empty.log is empty"}},
      {{"-q", "run_test_missing.log"}, 4, {"cannot find"}},
      {{"-q", "--since", "today", "--until", "-1d", "run_test_new_year.log"},
       2,
       {"--since is later than --until"}},
  };
  for (const auto &c : cases) {
    const Outcome o = RunWith(c.args);
    const std::string line = c.args.back();
    EXPECT_EQ(o.status, c.status) << line << "\n" << o.err;
    std::size_t lines = 0;
    for (const char *part : c.err_parts) {
      EXPECT_NE(o.err.find(part), std::string::npos) << line << o.err;
    }
    // The file is new: its last session may be days before the run.
    const bool quiet = c.args.front()[0] == '-';
    for (const char ch : quiet ? o.err : WithoutTodaysNote(o.err)) {
      lines += ch == '\n' ? 1 : 0;
    }
    EXPECT_EQ(lines, c.err_parts.size()) << line << "\n" << o.err;
    if (c.status == 0) {
      EXPECT_NE(o.out.find("Sessions: 2 (2 out, 0 in)"), std::string::npos)
          << line;
    }
  }
}

// A message quotes words and names from outside: their control bytes (ESC,
// BEL, the 8-bit CSI) never reach the terminal as they are.
TEST(Run, EscapesControlBytesInMessages) {
  const Outcome option = RunWith({"--\x1b[2J\x9b"});
  EXPECT_EQ(option.status, 2);
  EXPECT_EQ(option.err,
            "quenrix-sessions: unknown option --\\x1b[2J\\x9b (see --help)\n");
  // Missing here, or a name the system refuses: a message either way.
  const Outcome log = RunWith({"run_test_\x1b]0;title\x07.log"});
  EXPECT_NE(log.status, 0);
  EXPECT_NE(log.err.find(" run_test_\\x1b]0;title\\x07.log: "),
            std::string::npos)
      << log.err;
  EXPECT_EQ(log.err.find_first_of("\x1b\x07"), std::string::npos) << log.err;
}

// The reader of the listing goes while the run waits for a followed log to
// grow, with nothing to write: the run ends at once, as after a write to a
// closed pipe (141, quietly). Without that the wait would last until a
// signal ended it; here one does after a minute.
TEST(Run, EndsAFollowedLogWhenTheReaderOfTheListingGoes) {
  // Just rotated: nothing in it yet, and nothing to write.
  const TempFile log("run_test_followed.log", "");
  kyv_test::Pipe pipe;
  ASSERT_NE(pipe.writer(), nullptr);
  pipe.CloseReader();
  kyv_test::Captured err;
  auto run = std::async(std::launch::async, [&] {
    return kyv_lister::RunLister(
        {"quenrix-sessions", "--follow", "run_test_followed.log"},
        pipe.writer(), err.file());
  });
  const bool ended =
      run.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!ended) std::raise(SIGTERM);
  EXPECT_TRUE(ended) << "the run waited on after the reader had gone";
  EXPECT_EQ(run.get(), 141);
  EXPECT_EQ(err.Text(), "");
}

TEST(Run, HelpIsMadeFromTheOptionsAndStatuses) {
  const Outcome o = RunWith({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  for (const char *part :
       {"  --csv ", "  --block-size BYTES read the file", "  -h, --help ",
        "\n    0  the logs were listed", "\n   10  a log shrank",
        "\n   14  --alert: a condition held",
        // Three digits stand in the same column as one.
        "\n  141  the reader of the output"}) {
    EXPECT_NE(o.out.find(part), std::string::npos) << part;
  }
}

}  // namespace
