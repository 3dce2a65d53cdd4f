// Every sink that forks gives, for sessions taken in shares by forks and
// joined in order, the bytes it gives for the same sessions taken whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lister/command/report_chain.h"
#include "lister/common/session.h"
#include "lister/common/settings.h"
#include "lister/common/sink.h"
#include "lister/reports/alerts.h"
#include "lister/reports/filter.h"
#include "lister/reports/html_report.h"
#include "lister/reports/links.h"
#include "lister/reports/listing.h"
#include "lister/reports/metrics.h"
#include "lister/reports/totals.h"
#include "records.h"

namespace {

using kyv_lister::Format;
using kyv_lister::Grouping;
using kyv_lister::Session;
using kyv_lister::SessionSink;
using kyv_lister::TimeZone;

// 2025-12-30T22:00:00Z: the sessions run over a New Year into 2026.
constexpr int64_t kStart = 1767132000;
constexpr int64_t kDay = 86400;
// The run's moment, a few days after the last session.
constexpr int64_t kNow = 1767132000 + 40 * kDay;

// A start of 0 stands for a session without one and clears has_start, so 0 cannot be used here as
// a real time.
Session Made(int64_t start, int32_t offset, int32_t duration, char direction,
             int32_t speed, const std::string &remote) {
  Session s;
  s.has_start = start != 0;
  s.start = start;
  s.offset = offset;
  s.duration = duration;
  s.direction = direction;
  s.speed = speed;
  // Both values are derived from the start, so they vary between sessions yet come out the same on
  // each run. For kStart itself they are 347 and 32.
  s.end_first = int32_t(start % 997);
  s.end_second = int32_t(start % 113);
  kyv_lister::SetRemote(remote, &s);
  return s;
}

// Remotes that CSV quotes, JSON and the text escape, a formula's first
// character, 8-bit UTF-8 and bytes that are not UTF-8; sessions without a
// start, both directions, durations negative and over a day, over several
// days, weeks, months and a New Year, the same start twice.
std::vector<Session> FixedSessions() {
  // There are eleven remotes and the loop takes them in turn, so each comes back every eleventh
  // session and its sessions end up in different shares.
  const std::string remotes[] = {
      "2:5020/1@fidonet",
      "a,b",
      "say \"hi\"",
      "back\\slash",
      "tab\there",
      "=cmd",
      "Пётр",
      "\xff\xfe bad",
      "2:5020/1",
      "line\nfeed",
      "2:5020/9@FIDONET",
  };
  std::vector<Session> sessions;
  int64_t at = kStart;
  for (int i = 0; i < 40; ++i) {
    // Each step is half an hour plus up to 3908 seconds, and every seventh session, from i = 3 on,
    // comes three days later still. The six jumps and the small steps add up to about 19.7 days.
    at += (i % 7 == 3 ? 3 * kDay : 0) + 1800 + 977 * (i % 5);
    const std::string &remote = remotes[std::size_t(i) % std::size(remotes)];
    const int32_t offset = i % 9 == 0 ? 10800 : 3600;
    int32_t duration = 60 + 37 * i;
    // Hits i = 5, 18 and 31; the next condition hits 8 and 25 with 25 hours. The two never meet,
    // so neither overwrites the other.
    if (i % 13 == 5) duration = -120;
    if (i % 17 == 8) duration = 90000;
    // This has the same period as the remotes, so the four sessions without a start (i = 4, 15, 26
    // and 37) all belong to the remote with the tab, which therefore has no start at all.
    const bool no_start = i % 11 == 4;
    sessions.push_back(Made(no_start ? 0 : at, no_start ? 0 : offset, duration,
                            i % 3 == 0 ? 'I' : 'O', 14400 + 1200 * i, remote));
  }
  // A later session of the same start as an earlier one.
  sessions.push_back(
      Made(sessions[0].start, 7200, 30, 'O', 9600, "2:5020/1@fidonet"));
  return sessions;
}

// A sink that writes to out (a temporary file) or leaves its text in *text.
using MakeSink = std::function<std::unique_ptr<SessionSink>(std::FILE *out,
                                                            std::string *text)>;

// Holds a maker and not a sink, because a sink is used up by one run and each way of cutting the
// sessions needs a fresh one. The name tells which case failed.
struct SinkCase {
  std::string name;
  MakeSink make;
};

kyv_lister::Settings ChainSettings(Format format) {
  kyv_lister::Settings settings;
  settings.format = format;
  return settings;
}

// Builds the list of everything that has to fork. A maker runs long after this function has
// returned, so it may hold copies of the loop's values or use statics, but no reference to a
// local.
std::vector<SinkCase> SinkCases() {
  // Static because the makers hand out its address after this function has returned.
  static const kyv_lister::ReportContext context = [] {
    kyv_lister::ReportContext c;
    c.has_made_at = true;
    c.made_at = kNow;
    c.zone = "UTC";
    return c;
  }();
  std::vector<SinkCase> cases;
  for (const Format format : {Format::kText, Format::kCsv, Format::kJson}) {
    const std::string f = format == Format::kText  ? "text"
                          : format == Format::kCsv ? "csv"
                                                   : "json";
    for (const TimeZone zone : {TimeZone::kUtc, TimeZone::kLocal}) {
      const std::string z = zone == TimeZone::kUtc ? "_utc" : "_local";
      // Captures by copy: format and zone are loop variables that are gone when the maker is
      // called.
      cases.push_back({"listing_" + f + z, [=](std::FILE *out, std::string *) {
                         return std::unique_ptr<SessionSink>(
                             kyv_lister::MakeListing(format, out, zone));
                       }});
      cases.push_back({"links_" + f + z, [=](std::FILE *out, std::string *) {
                         return kyv_lister::MakeLinksReport(format, zone, kNow,
                                                            0, out);
                       }});
    }
    // Differs from the cases above in the span, 23 days in place of 0. Counted back from kNow it
    // ends at kStart + 17 days, just before the last three-day jump, so sessions lie on both sides
    // of it.
    cases.push_back({"links_silent_" + f, [=](std::FILE *out, std::string *) {
                       return kyv_lister::MakeLinksReport(
                           format, TimeZone::kUtc, kNow, 23 * kDay, out);
                     }});
    for (const Grouping grouping :
         {Grouping::kDay, Grouping::kWeek, Grouping::kMonth, Grouping::kYear,
          Grouping::kHour, Grouping::kRemote}) {
      cases.push_back({"totals_" + std::to_string(int(grouping)) + "_" + f,
                       [=](std::FILE *out, std::string *) {
                         return kyv_lister::MakeTotalsReport(
                             grouping, format, TimeZone::kLocal, out);
                       }});
    }
    cases.push_back({"chain_" + f, [=](std::FILE *out, std::string *) {
                       return std::unique_ptr<SessionSink>(
                           std::make_unique<kyv_lister::ReportChain>(
                               ChainSettings(format), nullptr, out, &context));
                     }});
  }
  cases.push_back(
      {"listing_without_summary", [](std::FILE *out, std::string *) {
         return std::unique_ptr<SessionSink>(kyv_lister::MakeListing(
             Format::kText, out, TimeZone::kUtc, false));
       }});
  cases.push_back({"summary_alone", [](std::FILE *out, std::string *) {
                     return kyv_lister::MakeListingSummary(out, "All of them:");
                   }});
  cases.push_back({"filter", [](std::FILE *out, std::string *) {
                     kyv_lister::SessionFilter filter;
                     filter.direction = 'O';
                     filter.has_since = true;
                     // Two days after kStart falls between the first three sessions and the first
                     // jump, so the bound cuts some off. The false makes it a clock reading and
                     // not a moment.
                     filter.since = {kStart + 2 * kDay, false};
                     return kyv_lister::MakeFilter(
                         filter, kyv_lister::MakeListing(Format::kCsv, out));
                   }});
  // This sink fills the string and leaves the file empty; the HTML document below does the same.
  cases.push_back({"metrics", [](std::FILE *, std::string *text) {
                     return kyv_lister::MakeMetricsText(text);
                   }});
  for (const TimeZone zone : {TimeZone::kUtc, TimeZone::kLocal}) {
    cases.push_back(
        {zone == TimeZone::kUtc ? "alerts_utc" : "alerts_local",
         [zone](std::FILE *out, std::string *) {
           // The check is given the address of this count and outlives the call that makes it, so
           // a plain local would dangle. All alert sinks share it, and no test here reads it.
           static std::size_t fired = 0;
           std::vector<kyv_lister::AlertCondition> conditions(4);
           conditions[0] = {kyv_lister::AlertKind::kRemoteSilent, 23 * kDay,
                            ""};
           conditions[1] = {kyv_lister::AlertKind::kRemoteSilent, kDay,
                            "2:5020/1"};
           conditions[2] = {kyv_lister::AlertKind::kNoSession, kDay, ""};
           conditions[3] = {kyv_lister::AlertKind::kOnlineMonth, 60, ""};
           return kyv_lister::MakeAlertCheck(conditions, zone, kNow, out,
                                             &fired);
         }});
    cases.push_back({zone == TimeZone::kUtc ? "html_utc" : "html_local",
                     [zone](std::FILE *, std::string *text) {
                       return kyv_lister::MakeHtmlDocument(zone, "All.",
                                                           &context, text);
                     }});
  }
  cases.push_back({"chain_by_day_filtered", [](std::FILE *out, std::string *) {
                     kyv_lister::Settings settings =
                         ChainSettings(Format::kCsv);
                     settings.totals = true;
                     settings.grouping = Grouping::kDay;
                     // Given without a domain, this keeps both "2:5020/1" and "2:5020/1@fidonet",
                     // so the filter and the daily totals both have work to do in the forks.
                     settings.filter.remotes = {"2:5020/1"};
                     return std::unique_ptr<SessionSink>(
                         std::make_unique<kyv_lister::ReportChain>(
                             settings, nullptr, out, &context));
                   }});
  cases.push_back({"chain_links", [](std::FILE *out, std::string *) {
                     kyv_lister::Settings settings =
                         ChainSettings(Format::kText);
                     settings.links = true;
                     return std::unique_ptr<SessionSink>(
                         std::make_unique<kyv_lister::ReportChain>(
                             settings, nullptr, out, &context));
                   }});
  return cases;
}

// What the sink writes for the sessions: with no cut, taken whole; else
// the first share (up to the first cut) taken by the sink itself and each
// later one by a fork of its own, the forks made first and fed in turn,
// a session each, then joined in order.
std::string Written(const MakeSink &make, const std::vector<Session> &sessions,
                    const std::vector<std::size_t> &cuts) {
  kyv_test::Captured captured;
  // Declared before the sink, which may write to it until it is destroyed.
  std::string text;
  std::unique_ptr<SessionSink> sink = make(captured.file(), &text);
  // The cuts are set between 0 and the number of sessions, and each neighbouring pair bounds one
  // share. With 41 sessions, cuts at 1 and 20 give 0, 1, 20, 41: the sink takes one session and
  // two forks take 19 and 21. Cuts must not descend or pass the end; equal ones make an empty
  // share.
  std::vector<std::size_t> bounds = {0};
  bounds.insert(bounds.end(), cuts.begin(), cuts.end());
  bounds.push_back(sessions.size());
  // The sink has its own share before it is forked, so a fork must start empty and not repeat what
  // its parent has already counted.
  for (std::size_t i = bounds[0]; i < bounds[1]; ++i) sink->Take(sessions[i]);
  std::vector<std::unique_ptr<SessionSink>> forks;
  for (std::size_t share = 1; share + 1 < bounds.size(); ++share) {
    forks.push_back(sink->Fork());
    // This text equals no sink's output, so a missing fork shows as a failed comparison and not as
    // a null pointer used below.
    if (!forks.back()) return "no fork";
  }
  // Feeding the forks in turn would mix up their output if they wrote straight to the common file
  // or shared state. For bounds 0, 1, 20, 41 the first step gives session 1 to one fork and
  // session 20 to the other.
  for (std::size_t step = 0; step < sessions.size(); ++step) {
    for (std::size_t share = 1; share + 1 < bounds.size(); ++share) {
      const std::size_t i = bounds[share] + step;
      // Shares differ in length; a fork whose share is used up, or was empty from the start, just
      // gets nothing more.
      if (i < bounds[share + 1]) forks[share - 1]->Take(sessions[i]);
    }
  }
  // The order of the shares is the order of the sessions, which the listing's lines depend on.
  for (const auto &fork : forks) sink->Join(*fork);
  // Only the sink that was forked is finished. What a fork holds reaches the output through Join
  // alone.
  sink->Finish();
  // Destroyed before the file is read, so that whatever it writes at its end is counted too. The
  // forks are still alive at this point and must not need their parent any more.
  sink.reset();
  // Joins both places a sink may write to, so the caller need not know which one it uses.
  return captured.Text() + text;
}

// The cuts look for trouble at the edges: an empty first share, an empty last one, forks that take
// everything, and a mix. With 41 sessions the last list gives nine shares of 0, 0, 1, 12, 0, 27,
// 1, 0 and 0 sessions.
TEST(SinkForks, SharesJoinedInOrderWriteWhatTheWholeWrites) {
  const std::vector<Session> sessions = FixedSessions();
  const std::size_t n = sessions.size();
  const std::vector<std::vector<std::size_t>> cuts = {
      {0}, {1}, {n / 2}, {n}, {0, n}, {0, 0, 1, n / 3, n / 3, n - 1, n, n},
  };
  for (const SinkCase &c : SinkCases()) {
    SCOPED_TRACE(c.name);
    const std::string whole = Written(c.make, sessions, {});
    // Without this a sink that writes nothing would pass every comparison.
    ASSERT_GT(whole.size(), 0u);
    for (const auto &cut : cuts) {
      SCOPED_TRACE(::testing::PrintToString(cut));
      EXPECT_EQ(Written(c.make, sessions, cut), whole);
    }
  }
}

TEST(SinkForks, ASummaryCountsEveryNameOfAShareThatHoldsMoreThanItKeeps) {
  // The summary keeps 10000 names: the second share names more, and then
  // one that the first share named, which the summary counts on.
  std::vector<Session> sessions(2, Made(kStart, 0, 60, 'O', 9600, "hot"));
  // Runs up to and including 10000, which makes 10001 different names, one more than the summary
  // keeps, even before "hot" is counted.
  for (int i = 0; i <= 10000; ++i) {
    std::string name = std::to_string(i);
    name += "n";
    sessions.push_back(Made(kStart + i, 0, 60, 'O', 9600, name));
  }
  // Brings "hot" to two at the front and five at the end, seven in all. Adding a vector's own
  // element is allowed even when the vector has to grow.
  for (int i = 0; i < 5; ++i) sessions.push_back(sessions.front());
  const MakeSink summary = [](std::FILE *out, std::string *) {
    return kyv_lister::MakeListingSummary(out, "All of them:");
  };
  const std::string whole = Written(summary, sessions, {});
  // Makes sure that the uncut run shows the full count, so the comparisons below cannot agree on a
  // wrong one.
  ASSERT_NE(whole.find("hot (7)"), std::string::npos) << whole;
  // The fork sees 10001 other names before its first "hot", so it is past the limit when the name
  // that matters arrives.
  EXPECT_EQ(Written(summary, sessions, {2}), whole);
  // Here each fork stays below the limit, with 4998 and 5003 of the numbered names, and it is the
  // joining that goes past it.
  EXPECT_EQ(Written(summary, sessions, {1, 5000}), whole);
}

TEST(SinkForks, AChainWithAPartThatTakesEverySessionItselfHasNoFork) {
  // The terminal view, say, beside the alerts, which fork.
  struct Whole : SessionSink {
    // Nothing but Take is overridden, so this sink has the Fork of SessionSink itself.
    void Take(const Session &) override {}
  } view;
  kyv_lister::Settings settings;
  // Gives the chain a part that can fork, so a null result has to come from the view.
  settings.alerts = {{kyv_lister::AlertKind::kNoSession, kDay, ""}};
  kyv_test::Captured captured;
  kyv_lister::ReportChain with_view(settings, nullptr, captured.file(), nullptr,
                                    &view);
  // A chain forks as a whole or not at all; if it left the view out, the view would miss the
  // sessions that the forks take.
  EXPECT_EQ(with_view.Fork(), nullptr);
  kyv_lister::ReportChain alone(settings, nullptr, captured.file());
  // The same settings without the view do fork, which shows that the view made the difference.
  EXPECT_NE(alone.Fork(), nullptr);
}

}  // namespace
