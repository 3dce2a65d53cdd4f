/*
 * Collects sessions into totals and renders them as one HTML page with its style and charts
 * inline. Take adds each session to the totals of every grouping, to the last starts and to the
 * span of starts; Join merges the same figures from a fork. Document builds the whole page from
 * them, called by Finish for a run that has ended and by Draw for a page with a state. The three
 * factories at the end differ in where the text goes: to a file, to a caller's string, or nowhere
 * until Draw is called.
 */
#include "lister/reports/html_report.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "lister/common/calendar.h"
#include "lister/common/formatting.h"
#include "lister/common/settings.h"
#include "lister/common/start_span.h"
#include "lister/platform/file_system.h"
#include "lister/reports/html_chart.h"
#include "lister/reports/html_periods.h"
#include "lister/reports/html_tables.h"
#include "lister/reports/html_text.h"
#include "lister/reports/links.h"
#include "lister/reports/totals.h"

namespace kyv_lister {
namespace {

// A table of periods lists at most this many, the latest; the earlier ones
// are one row.
constexpr std::size_t kMaxPeriodRows = 100;
// The "Made … from" line names at most this many sources.
constexpr std::size_t kSourcesNamed = 20;
// The remotes chart shows this many, with their names cut to this many
// characters as shown; the remotes table this many, the rest as one row.
constexpr std::size_t kRemotesCharted = 10;
constexpr std::size_t kRemoteLabelLength = 20;
constexpr std::size_t kRemotesListed = 50;
// A report over more days than this (about three months) charts the weeks
// and months, and the days of this last stretch only.
constexpr int64_t kLongSpanDays = 92;
// The "gone quiet" list: remotes silent this long (unless the run names a
// span), at most this many of them.
constexpr int64_t kGoneQuietSeconds = 30 * kSecondsPerDay;
constexpr std::size_t kGoneQuietListed = 10;

// The class names here are the ones that the chart code writes (grid, axis, figure, out, in,
// online), so a rename has to be made in both places. The SVG text sizes also belong together with
// the character widths that html_chart.cc reckons with: larger text here could make labels
// overlap. The print rules ask browsers to keep background colours, without which the legend's
// keys could vanish on paper.
constexpr char kStyle[] = R"(
:root { color-scheme: light; }
body { font: 15px/1.4 system-ui, sans-serif; color: #222; background: #fff;
  margin: 0; padding: 0 0.75rem 2rem; }
main { max-width: 48rem; margin: 0 auto; }
h1 { font-size: 1.4rem; margin: 1rem 0 0.25rem; }
h2 { font-size: 1.1rem; margin: 1.6rem 0 0.3rem; }
p { margin: 0.2rem 0; }
.scope { color: #555; overflow-wrap: anywhere; }
ul.quiet { overflow-wrap: anywhere; padding-left: 1.2rem; }
dl.summary { display: grid; margin: 0.5rem 0; gap: 0.3rem 1rem;
  grid-template-columns: repeat(auto-fill, minmax(14rem, 1fr)); }
dl.summary dt { color: #555; }
dl.summary dd { margin: 0; overflow-wrap: anywhere; }
svg { display: block; width: 100%; max-width: 36rem; height: auto; }
svg text { font-size: 14px; font-family: sans-serif; fill: #333; }
svg text.figure { font-size: 12px; }
@media (max-width: 32rem) {
  svg text { font-size: 17px; } svg text.figure { font-size: 14px; }
}
.grid { stroke: #ddd; stroke-width: 1; }
.axis { stroke: #888; stroke-width: 1; }
.out { fill: #2f6db5; } .in { fill: #e08a1e; } .online { fill: #3a8f5c; }
.legend { font-size: 0.9rem; }
.key { display: inline-block; width: 0.8em; height: 0.8em;
  margin: 0 0.3em 0 0.8em; vertical-align: -0.05em; }
.key.out { background: #2f6db5; } .key.in { background: #e08a1e; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; font-size: 0.9rem; margin: 0.3rem 0; }
caption { text-align: left; font-weight: bold; padding: 0.3rem 0; }
th, td { padding: 0.15rem 0.4rem; border-bottom: 1px solid #ddd;
  text-align: right; white-space: nowrap; }
th:first-child, td:first-child { text-align: left; }
tfoot td { font-weight: bold; border-bottom: none; }
@media print {
  body { font-size: 10pt; padding: 0; }
  main { max-width: none; }
  section, table { break-inside: avoid; }
  .scroll { overflow: visible; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)";

// Hours and minutes of time online, for figures on bars: "2:05".
std::string HoursMinutes(int64_t seconds) {
  // Cuts the seconds off the end with their colon; they are dropped, not rounded, so 2:05:59 gives
  // "2:05".
  const std::string full = FormatDuration(seconds);
  return full.substr(0, full.size() - 3);
}

// The group stays unescaped, because the result is a bar's title, which is plain text and is
// escaped when the bar is opened.
std::string SessionsTitle(const std::string &group, const TotalsRow &row) {
  return group + ": " + Count(row.sessions) + " sessions, " +
         Count(row.outgoing) + " made, " + Count(row.incoming) + " received";
}

std::string Section(const char *id, const char *heading,
                    const std::string &body) {
  // All three arguments are written as they are, so any name within body must have been escaped by
  // the caller.
  return std::string("<section id=\"") + id + "\">\n<h2>" + heading +
         "</h2>\n" + body + "</section>\n";
}

// One class serves as the report written at the end, as the page drawn on demand and as a fork of
// either; whether write_ is set tells the first from the others.
class HtmlReport : public HtmlPage {
 public:
  // Every total gets the same zone, which is also the one used for the span of starts, so that
  // days and periods agree throughout the page.
  HtmlReport(TimeZone zone, std::string scope, const ReportContext *context,
             std::function<void(const std::string &)> write)
      : zone_(zone),
        scope_(std::move(scope)),
        context_(context),
        write_(std::move(write)),
        by_day_(Grouping::kDay, zone),
        by_week_(Grouping::kWeek, zone),
        by_hour_(Grouping::kHour, zone),
        by_month_(Grouping::kMonth, zone),
        by_year_(Grouping::kYear, zone),
        by_remote_(Grouping::kRemote, zone) {}

  void Take(const Session &session) override {
    by_day_.Add(session);
    by_week_.Add(session);
    by_hour_.Add(session);
    by_month_.Add(session);
    by_year_.Add(session);
    by_remote_.Add(session);
    last_starts_.Add(session);
    // A session without a start has already gone to the totals above; it is kept out of the span
    // alone, which needs a time.
    if (!session.has_start) return;
    // The span holds readings in the report's zone, so DayOf gives calendar days as the reader
    // sees them. The offset is kept along with them so that GoneQuiet can get back to a moment.
    starts_.AddStart(StartReading(session, zone_), session.offset);
  }

  // A fork keeps the figures alone; it is never drawn.
  std::unique_ptr<SessionSink> Fork() override {
    return std::make_unique<HtmlReport>(zone_, scope_, context_, nullptr);
  }
  void Join(SessionSink &fork) override {
    // The fork must be one made by Fork above. Whatever Take adds to has to be merged here as
    // well, or the fork's share of it would be lost.
    const auto &later = static_cast<HtmlReport &>(fork);
    by_day_.Join(later.by_day_);
    by_week_.Join(later.by_week_);
    by_hour_.Join(later.by_hour_);
    by_month_.Join(later.by_month_);
    by_year_.Join(later.by_year_);
    by_remote_.Join(later.by_remote_);
    last_starts_.Join(later.last_starts_);
    starts_.AddSpan(later.starts_);
  }

  void Finish() override {
    // Nothing is written when write_ is empty, as in a fork or a page made for Draw. The null
    // state leaves out the refresh tag and the state line.
    if (write_) write_(Document(nullptr));
  }

  // Drawing changes none of the totals, so a page can be drawn again and again while sessions are
  // still being added.
  std::string Draw(const PageState &state) const override {
    return Document(&state);
  }

 private:
  // The days from the first start to the last are more than a stretch of
  // kLongSpanDays.
  bool LongSpan() const {
    // With a first start on day 100, a last start on day 191 covers 92 days and is not long, while
    // one on day 192 is. Without any start the answer is false, so SpanIn is not reached from
    // Charts.
    return starts_.has_start &&
           DayOf(starts_.last) - DayOf(starts_.first) >= kLongSpanDays;
  }
  // The first day that the day charts and the day table show.
  int64_t FirstDayShown() const {
    // The last day counts as one of the stretch, hence the - 1: for a last day of 192 the first
    // shown is 101, and 101 to 192 are 92 days.
    return LongSpan() ? DayOf(starts_.last) - (kLongSpanDays - 1)
                      : DayOf(starts_.first);
  }

  // state: null for a report of a run that has ended.
  std::string Document(const PageState *state) const {
    // The overall figures are summed from the remotes' rows rather than from the rows by time,
    // since a session without a start belongs to no period.
    const std::vector<TotalsRow> remotes = by_remote_.Rows();
    TotalsRow all;
    for (const TotalsRow &row : remotes) all.Add(row);

    std::string d =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
        "charset=\"utf-8\">\n";
    d += kHtmlReportMark;
    d += "\n<meta name=\"viewport\" "
         "content=\"width=device-width, initial-scale=1\">\n"
         "<title>Quenrix sessions</title>\n";
    // Only a live page that is not updated in place reloads itself. The page drawn after the run
    // has ended lacks the tag, so a browser that loads it stops reloading.
    if (state != nullptr && state->live && !state->pushed) {
      d += "<meta http-equiv=\"refresh\" content=\"" +
           std::to_string(state->refresh_seconds) + "\">\n";
    }
    d += "<style>";
    d += kStyle;
    d += "</style>\n</head>\n<body>\n<main>\n<h1>Quenrix sessions</h1>\n";
    d += About(state);
    d += Section("summary", "Summary", Summary(all, remotes.size()));
    if (all.sessions != 0) d += Charts(remotes);
    d += GoneQuiet();
    d += Section("tables", "Totals", Tables(remotes));
    if (state != nullptr) d += StateLine(*state);
    return d + "</main>\n</body>\n</html>\n";
  }

  // The page's last line: when it was drawn, and whether it is still live.
  static std::string StateLine(const PageState &state) {
    // The time of drawing is shown in UTC whatever zone the sessions' times are in.
    const std::string made = FormatWall(state.made_at, 0, TimeZone::kUtc);
    // This is tested before pushed, so a page whose run has ended says so even if it used to be
    // updated in place.
    if (!state.live) {
      return "<p class=\"scope\" id=\"state\">Made " + made +
             ", when the run that followed the logs ended; no longer "
             "live.</p>\n";
    }
    if (state.pushed) {
      return "<p class=\"scope\" id=\"state\">Made " + made +
             "; live: updated in place at most every " +
             std::to_string(state.refresh_seconds) +
             " s while the logs are followed.</p>\n";
    }
    return "<p class=\"scope\" id=\"state\">Made " + made +
           "; live: rewritten at most every " +
           std::to_string(state.refresh_seconds) +
           " s while the logs are followed, and reloaded as often.</p>\n";
  }

  // The zone, the filters, and when and from what the report was made.
  std::string About(const PageState *state) const {
    std::string zone = zone_ == TimeZone::kUtc ? "UTC" : "local time";
    // A zone named in the context takes the place of the general wording.
    if (context_ != nullptr && !context_->zone.empty()) zone = context_->zone;
    std::string a = "<p class=\"scope\">Times in " + EscapeForHtml(zone) +
                    ". " + EscapeForHtml(scope_) + "</p>\n";
    if (context_ == nullptr) return a;
    std::string made;
    // The state's time goes before the context's, because a followed page is drawn many times and
    // each drawing has its own time.
    if (state != nullptr) {
      made = "Made " + FormatWall(state->made_at, 0, TimeZone::kUtc);
    } else if (context_->has_made_at) {
      made = "Made " + FormatWall(context_->made_at, 0, TimeZone::kUtc);
    }
    std::string from;
    const std::vector<ReportSource> &sources = context_->sources;
    for (std::size_t i = 0; i < sources.size() && i < kSourcesNamed; ++i) {
      // Names are escaped one by one as they are added; from is markup from here on and must not
      // be escaped again.
      from += (from.empty() ? "" : ", ") + EscapeForHtml(sources[i].name);
      if (!sources[i].anchor.empty()) {
        from += " (" + EscapeForHtml(sources[i].anchor) + ")";
      }
    }
    // With 23 sources, 20 are named and the line goes on " and 3 more logs".
    if (sources.size() > kSourcesNamed) {
      from += " and " + Count(sources.size() - kSourcesNamed) + " more logs";
    }
    // A history H with logs a and b reads "the history H, a, b added"; without logs it is the
    // history alone.
    if (!context_->history.empty()) {
      from = "the history " + EscapeForHtml(context_->history) +
             (from.empty() ? "" : ", " + from + " added");
    }
    // With neither a time nor a source there is nothing to say, and the second paragraph is left
    // out.
    if (made.empty() && from.empty()) return a;
    if (!from.empty()) {
      made += (made.empty() ? "From " : " from ") + from;
    }
    return a + "<p class=\"scope\" id=\"made\">" + made + ".</p>\n";
  }

  std::string Summary(const TotalsRow &all, std::size_t remote_count) const {
    std::string s = "<dl class=\"summary\">\n";
    // Writes value without escaping it, which fits the counts, durations and times passed below; a
    // name would have to be escaped first.
    const auto item = [&s](const char *term, const std::string &value) {
      s += std::string("<div><dt>") + term + "</dt><dd>" + value +
           "</dd></div>\n";
    };
    item("Sessions", Count(all.sessions) + " (" + Count(all.outgoing) +
                         " made, " + Count(all.incoming) + " received)");
    std::string online = FormatDuration(all.online_seconds);
    // This remark and the optional items below appear only when they apply, so that the reader can
    // see why the time online or the charts cover fewer sessions than the first line counts.
    if (all.negative_durations != 0) {
      online += " (" + Count(all.negative_durations) +
                " with a negative duration left out)";
    }
    item("Time online", online);
    if (all.over_day_durations != 0) {
      item("Sessions over 24 hours",
           Count(all.over_day_durations) + " (left out of the time online)");
    }
    item("Remotes", Count(remote_count));
    if (starts_.has_start) {
      item("First start",
           FormatWall(starts_.first, starts_.first_offset, zone_));
      item("Last start", FormatWall(starts_.last, starts_.last_offset, zone_));
    }
    if (by_day_.without_start() != 0) {
      item("Without a start time",
           Count(by_day_.without_start()) + " (not in the charts by time)");
    }
    item("Mean connect speed", std::to_string(all.MeanSpeed()));
    return s + "</dl>\n";
  }

  // The periods of the whole span, the first start's to the last's.
  int64_t SpanIn(Grouping grouping) const {
    // Meaningful only when there is a start; Charts calls it only for a long span, which implies
    // one.
    return PeriodsSpanned(grouping, DayOf(starts_.first), DayOf(starts_.last));
  }

  // Time online and sessions per period, from first_day to the last start.
  // REQUIRES: at most kMaxBars periods from first_day on.
  std::string PeriodCharts(Grouping grouping,
                           const std::vector<TotalsRow> &rows,
                           int64_t first_day, const std::string &per,
                           const std::string &id_suffix) const {
    std::vector<Bar> online, calls;
    int64_t max_online = 0, max_calls = 0;
    // Both charts are filled from the same list of periods, empty ones included, so their bars
    // stand for the same periods in the same order.
    for (const TotalsRow &row :
         PeriodsCharted(grouping, rows, first_day, DayOf(starts_.last))) {
      Bar bar;
      bar.key = row.group;
      bar.label = PeriodLabel(grouping, row.group);
      bar.parts[0] = row.online_seconds;
      bar.figure = HoursMinutes(row.online_seconds);
      bar.title =
          row.group + ": " + FormatDuration(row.online_seconds) + " online";
      online.push_back(bar);
      // The bar is used again for the second chart and keeps its key and label. The copy for the
      // time online was stored before parts[1] is set; otherwise the received calls would be added
      // to its total of seconds.
      bar.parts[0] = int64_t(row.outgoing);
      bar.parts[1] = int64_t(row.incoming);
      bar.figure = Count(row.sessions);
      bar.title = SessionsTitle(row.group, row);
      calls.push_back(bar);
      // The maxima come from the charted periods alone, so a busy period before first_day does not
      // flatten the bars.
      max_online = std::max(max_online, row.online_seconds);
      max_calls = std::max(max_calls, int64_t(row.sessions));
    }
    const std::string online_heading = "Time online per " + per;
    const std::string sessions_heading = "Sessions per " + per;
    const std::string online_id = "online-per-" + id_suffix;
    const std::string sessions_id = "sessions-per-" + id_suffix;
    // The empty second class is not read, as ColumnChart goes only as far as the count of 1.
    const Series single = {1, {"online", ""}};
    const Series stacked = {2, {"out", "in"}};
    return Section(online_id.c_str(), online_heading.c_str(),
                   ColumnChart(online_heading.c_str(), online, single,
                               TimeAxis(max_online))) +
           Section(sessions_id.c_str(), sessions_heading.c_str(),
                   Legend() + ColumnChart(sessions_heading.c_str(), calls,
                                          stacked, CountAxis(max_calls)));
  }

  std::string Charts(const std::vector<TotalsRow> &remotes) const {
    std::string charts;
    if (LongSpan()) {
      // Over months and years a bar per day is thinner than a pixel: the
      // months (or the years, past kMaxBars months) and the weeks (up to
      // kMaxBars of them) show the whole span, the days its last stretch.
      const int64_t first_day = DayOf(starts_.first);
      // 106 months are eight years and ten months; a longer span is charted by the year.
      if (SpanIn(Grouping::kMonth) <= int64_t(kMaxBars)) {
        charts += PeriodCharts(Grouping::kMonth, by_month_.Rows(), first_day,
                               "month", "month");
      } else if (SpanIn(Grouping::kYear) <= int64_t(kMaxBars)) {
        charts += PeriodCharts(Grouping::kYear, by_year_.Rows(), first_day,
                               "year", "year");
      } else {
        // The last kMaxBars years include the last start's own: for 2024 the first is 2024 - 106 +
        // 1 = 1919.
        const int64_t year = DateOfDay(DayOf(starts_.last)).year;
        charts += PeriodCharts(
            Grouping::kYear, by_year_.Rows(),
            DaysFromCivil(year - int64_t(kMaxBars) + 1, 1, 1),
            "year, the last " + Count(kMaxBars) + " years", "year");
      }
      // Past kMaxBars weeks this chart is left out and nothing takes its place, since the months
      // or years above already show the span.
      if (SpanIn(Grouping::kWeek) <= int64_t(kMaxBars)) {
        charts += PeriodCharts(Grouping::kWeek, by_week_.Rows(), first_day,
                               "week", "week");
      }
    }
    // There are at most 92 bars in either case, which keeps within kMaxBars. The 92 in the heading
    // is written out, here and in Tables, and has to change together with kLongSpanDays.
    charts += PeriodCharts(Grouping::kDay, by_day_.Rows(), FirstDayShown(),
                           LongSpan() ? "day, the last 92 days" : "day", "day");
    // All 24 bars are prepared first, so an hour without calls keeps its place on the axis as an
    // empty bar.
    std::vector<Bar> by_hour(24);
    int64_t max_hour = 0;
    for (std::size_t h = 0; h < by_hour.size(); ++h) {
      char name[4];
      std::snprintf(name, sizeof name, "%02u", unsigned(h));
      by_hour[h].key = by_hour[h].label = name;
      by_hour[h].title = SessionsTitle(name, TotalsRow{});
      by_hour[h].figure = "0";
    }
    for (const TotalsRow &row : by_hour_.Rows()) {
      // The hour's name serves as the index: "07" is read as decimal 7. A group that is not a
      // number from 0 to 23 would throw or point outside the vector.
      Bar &bar = by_hour[std::size_t(std::stoi(row.group))];
      bar.parts[0] = int64_t(row.outgoing);
      bar.parts[1] = int64_t(row.incoming);
      bar.figure = Count(row.sessions);
      bar.title = SessionsTitle(row.group, row);
      max_hour = std::max(max_hour, int64_t(row.sessions));
    }
    std::vector<Bar> top;
    // Takes the first rows as they come, which relies on the remotes' rows being sorted with the
    // busiest first; Tables relies on the same order.
    for (std::size_t i = 0; i < remotes.size() && i < kRemotesCharted; ++i) {
      const TotalsRow &row = remotes[i];
      Bar bar;
      bar.key = row.group;
      // The label is cut and escaped in one go, because the chart writes it as markup. The key and
      // the title keep the full name and are escaped by the chart.
      bar.label = CutForHtml(row.group, kRemoteLabelLength);
      bar.parts[0] = int64_t(row.outgoing);
      bar.parts[1] = int64_t(row.incoming);
      bar.figure = Count(row.sessions);
      bar.title = SessionsTitle(row.group, row);
      top.push_back(bar);
    }
    const Series stacked = {2, {"out", "in"}};
    return charts +
           Section("calls-by-hour", "Calls by hour of the day",
                   Legend() + ColumnChart("Calls by hour of the day", by_hour,
                                          stacked, CountAxis(max_hour))) +
           Section("top-remotes", "Remotes with the most sessions",
                   Legend() + RemoteChart(top));
  }

  // Every table ends in the row of all its sessions. The days are those of
  // the day charts, the other periods the latest kMaxPeriodRows, the remotes
  // the busiest: the rest of each is one row.
  std::string Tables(const std::vector<TotalsRow> &remotes) const {
    std::vector<TotalsRow> days = by_day_.Rows();
    TotalsRow earlier;
    const int64_t first_shown = FirstDayShown();
    std::size_t cut = 0;
    // The rows ascend by day, so the ones to cut are all at the front. In a short span the first
    // day shown is that of the first start, and nothing is cut.
    while (cut < days.size() && days[cut].key < first_shown) {
      earlier.Add(days[cut++]);
    }
    earlier.group = "Earlier days (" + Count(cut) + ")";
    days.erase(days.begin(), days.begin() + long(cut));
    // Shared by the tables of years, months and weeks: it keeps the latest rows and mentions the
    // limit in the caption only when some were cut.
    const auto latest = [](const Totals &totals, const char *caption,
                           const char *heading, const char *earlier_name) {
      TotalsRow rest;
      const std::vector<TotalsRow> rows =
          LatestRows(totals.Rows(), kMaxPeriodRows, earlier_name, &rest);
      // The sessions tell whether rows were cut; the name cannot, because LatestRows sets it even
      // for a cut of 0.
      const bool shortened = rest.sessions != 0;
      const std::string full =
          shortened
              ? std::string(caption) + ", the latest " + Count(kMaxPeriodRows)
              : std::string(caption);
      return Table(full.c_str(), heading, rows, shortened ? &rest : nullptr);
    };
    // The smaller of the two keeps the iterators below within remotes when there are fewer than
    // kRemotesListed.
    const std::size_t listed = std::min(remotes.size(), kRemotesListed);
    const std::vector<TotalsRow> busiest(remotes.begin(),
                                         remotes.begin() + long(listed));
    TotalsRow others;
    for (std::size_t i = listed; i < remotes.size(); ++i)
      others.Add(remotes[i]);
    // The row is named even when it is empty, and is handed to the table only when some remotes
    // were not listed.
    others.group = "Other remotes (" + Count(remotes.size() - listed) + ")";
    std::string t;
    if (LongSpan()) {
      t += latest(by_year_, "By year", "Year", "Earlier years") +
           latest(by_month_, "By month", "Month", "Earlier months") +
           latest(by_week_, "By week", "Week", "Earlier weeks");
    }
    t += Table(LongSpan() ? "By day, the last 92 days" : "By day", "Day", days,
               cut != 0 ? &earlier : nullptr);
    t += Table("By hour of the start", "Hour", by_hour_.Rows(), nullptr);
    // A short span gets its months here, after the hours, and has no tables of years or weeks; a
    // long one has already had them at the top.
    if (!LongSpan()) {
      t += latest(by_month_, "By month", "Month", "Earlier months");
    }
    const std::string caption =
        listed < remotes.size() ? "By remote, the " + Count(listed) + " busiest"
                                : std::string("By remote");
    // The column is looked up by the remote's name as the table is written, and a remote without a
    // recorded last start shows "-".
    const ExtraColumn last_seen = {
        "Last seen", [this](const std::string &remote) {
          const LastStart *last = last_starts_.Find(remote);
          return last != nullptr ? LastSeenText(*last, zone_)
                                 : std::string("-");
        }};
    return t + Table(caption.c_str(), "Remote", busiest,
                     listed < remotes.size() ? &others : nullptr, &last_seen);
  }

  // The remotes that stopped calling: silent for longer than --silent-for
  // (or kGoneQuietSeconds) before the report was made, or before its last
  // start when the report does not say when it was made.
  std::string GoneQuiet() const {
    if (!starts_.has_start) return "";
    // A moment is needed here, but the span holds readings. A UTC reading is one already; a local
    // one has its offset taken off, so a reading of 50000 with an offset of 10800 becomes 39200.
    int64_t now = zone_ == TimeZone::kUtc ? starts_.last
                                          : starts_.last - starts_.last_offset;
    int64_t silent_for = kGoneQuietSeconds;
    if (context_ != nullptr && context_->has_made_at) now = context_->made_at;
    // Zero stands for a length that was not given and leaves the default of 30 days.
    if (context_ != nullptr && context_->silent_for != 0) {
      silent_for = context_->silent_for;
    }
    const std::string list =
        GoneQuietHtml(last_starts_, zone_, now, silent_for, kGoneQuietListed);
    // An empty list leaves out the whole section, heading included.
    return list.empty() ? "" : Section("gone-quiet", "Gone quiet", list);
  }

  TimeZone zone_;
  std::string scope_;
  // Borrowed, not owned: it is read each time the page is built, so the context has to outlive the
  // report.
  const ReportContext *context_;  // may be null
  std::function<void(const std::string &)> write_;
  // A new total has to be constructed with the zone, fed in Take and merged in Join.
  Totals by_day_, by_week_, by_hour_, by_month_, by_year_, by_remote_;
  LastStarts last_starts_;  // each remote's last session
  StartSpan starts_;        // of the starts' readings
};

}  // namespace

std::unique_ptr<SessionSink> MakeHtmlReport(const std::string &path,
                                            TimeZone zone,
                                            const std::string &scope,
                                            const ReportContext *context,
                                            std::string *error) {
  // The path is copied into the function, but error is kept as a pointer and must stay valid until
  // Finish, when the file is written. A successful write leaves *error untouched, so the caller
  // should clear it beforehand.
  return std::make_unique<HtmlReport>(
      zone, scope, context, [path, error](const std::string &document) {
        std::string reason;
        if (!ReplaceFileWhole(path, document, &reason)) {
          *error = "cannot write " + path + ": " + reason;
        }
      });
}

std::unique_ptr<HtmlPage> MakeHtmlPage(TimeZone zone, const std::string &scope,
                                       const ReportContext *context) {
  // Without a function to write with, Finish does nothing, and the caller gets the text from Draw.
  return std::make_unique<HtmlReport>(zone, scope, context, nullptr);
}

std::unique_ptr<SessionSink> MakeHtmlDocument(TimeZone zone,
                                              const std::string &scope,
                                              const ReportContext *context,
                                              std::string *document) {
  // The string is filled by Finish, not before, and must still exist then; what it held is
  // replaced.
  return std::make_unique<HtmlReport>(
      zone, scope, context,
      [document](const std::string &text) { *document = text; });
}

}  // namespace kyv_lister
