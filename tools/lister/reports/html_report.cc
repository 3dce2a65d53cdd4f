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
#include "lister/platform/file_system.h"
#include "lister/reports/links.h"
#include "lister/reports/totals.h"

namespace kyv_lister {
namespace {

// The charts' user space: at a phone's width (about 360 CSS pixels) a unit
// is three quarters of a pixel, so the style writes 17-unit text there and
// 14-unit text on wider screens, where it caps the width at 36rem.
constexpr double kChartWidth = 480;
constexpr double kChartHeight = 200;
constexpr double kPlotLeft = 44;  // at least: longer axis labels take more
constexpr double kPlotRight = kChartWidth - 8;
constexpr double kPlotTop = 18;
constexpr double kPlotBottom = kChartHeight - 24;
// A character of the 17-unit labels takes about this much width (a digit
// of DejaVu Sans, the widest of the usual fonts, 0.64 em), and one of the
// figures over the bars (14 units at a phone's width) this much.
constexpr double kLabelCharWidth = 11;
constexpr double kFigureCharWidth = 9;
// No chart has more bars than this (two years of weeks): each keeps at
// least 3.75 units of the plot (398 units with the widest axis labels),
// 2.8 pixels at a phone's width. A span with more periods is
// charted by the next longer period (days, weeks, months, years), and the
// years, when even they are more, by the last of them.
constexpr std::size_t kMaxBars = 106;
// A table of periods lists at most this many, the latest; the earlier ones
// are one row.
constexpr std::size_t kMaxPeriodRows = 100;
// The "Made … from" line names at most this many sources.
constexpr std::size_t kSourcesNamed = 20;
// At most this many grid lines above the axis.
constexpr int64_t kTicks = 4;
// The remotes chart shows this many, with their names cut to this many
// characters as shown; the remotes table this many, the rest as one row.
constexpr std::size_t kRemotesCharted = 10;
constexpr std::size_t kRemoteLabelLength = 20;
constexpr std::size_t kRemotesListed = 50;
constexpr double kRemoteRowHeight = 22;
constexpr double kRemoteBarLeft = 190;
// A report over more days than this (about three months) charts the weeks
// and months, and the days of this last stretch only.
constexpr int64_t kLongSpanDays = 92;
// The "gone quiet" list: remotes silent this long (unless the run names a
// span), at most this many of them.
constexpr int64_t kGoneQuietSeconds = 30 * kSecondsPerDay;
constexpr std::size_t kGoneQuietListed = 10;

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

// A number of user units, to a tenth.
std::string Units(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

std::string Count(uint64_t n) { return std::to_string(n); }

// Hours and minutes of time online, for figures on bars: "2:05".
std::string HoursMinutes(int64_t seconds) {
  const std::string full = FormatDuration(seconds);
  return full.substr(0, full.size() - 3);
}

// One bar of a chart; a stacked bar has a part per series.
struct Bar {
  std::string key;    // the group, in data-key
  std::string label;  // markup, under the axis when there is room
  int64_t parts[2] = {0, 0};
  std::string figure;  // over the bar, when there is room
  std::string title;   // the bar's tooltip, plain text
  int64_t Total() const { return parts[0] + parts[1]; }
};

struct Series {
  int count;  // 1 or 2 parts per bar
  const char *classes[2];
};

struct Axis {
  int64_t top;   // the value at the plot's top, a whole number of steps
  int64_t step;  // between grid lines
  int64_t unit;  // the labels count in these
  const char *suffix;
};

// A step of 1, 2 or 5 times a power of ten that splits [0, max] into at most
// kTicks parts; it stays below five times max / kTicks, so never overflows.
// REQUIRES: max > 0.
int64_t NiceStep(int64_t max) {
  const int64_t least = (max - 1) / kTicks + 1;
  for (int64_t power = 1;; power *= 10) {
    for (const int64_t m : {1, 2, 5}) {
      if (power * m >= least) return power * m;
    }
  }
}

Axis CountAxis(int64_t max) {
  const int64_t step = NiceStep(std::max<int64_t>(max, 1));
  return {(std::max<int64_t>(max, 1) + step - 1) / step * step, step, 1, ""};
}

// Seconds shown as minutes, or as hours once they reach three.
Axis TimeAxis(int64_t max_seconds) {
  const bool hours = max_seconds >= 3 * 3600;
  const int64_t unit = hours ? 3600 : 60;
  Axis axis = CountAxis((max_seconds + unit - 1) / unit);
  return {axis.top * unit, axis.step * unit, unit, hours ? "h" : "m"};
}

class Svg {
 public:
  Svg(const char *label, double height) {
    text_ = "<svg viewBox=\"0 0 " + Units(kChartWidth) + " " + Units(height) +
            "\" role=\"img\" aria-label=\"" + label + "\">\n";
  }
  void Line(const char *cls, double x1, double y1, double x2, double y2) {
    text_ += "<line class=\"" + std::string(cls) + "\" x1=\"" + Units(x1) +
             "\" y1=\"" + Units(y1) + "\" x2=\"" + Units(x2) + "\" y2=\"" +
             Units(y2) + "\"/>\n";
  }
  void Rect(const char *cls, double x, double y, double w, double h) {
    text_ += "<rect class=\"" + std::string(cls) + "\" x=\"" + Units(x) +
             "\" y=\"" + Units(y) + "\" width=\"" + Units(w) + "\" height=\"" +
             Units(h) + "\"/>";
  }
  // text is escaped here.
  void Text(const char *cls, const char *anchor, double x, double y,
            const std::string &text) {
    Markup(cls, anchor, x, y, EscapeForHtml(text));
  }
  // markup is written as it is; with a width, the text is squeezed into
  // it.
  void Markup(const char *cls, const char *anchor, double x, double y,
              const std::string &markup, double width = 0) {
    text_ += "<text";
    if (*cls != '\0') text_ += " class=\"" + std::string(cls) + "\"";
    if (width > 0) {
      text_ += " textLength=\"" + Units(width) +
               "\" lengthAdjust=\"spacingAndGlyphs\"";
    }
    text_ += " text-anchor=\"" + std::string(anchor) + "\" x=\"" + Units(x) +
             "\" y=\"" + Units(y) + "\">" + markup + "</text>";
  }
  void OpenBar(const Bar &bar) {
    text_ += "<g class=\"bar\" data-key=\"" + EscapeForHtml(bar.key) +
             "\" data-value=\"" + std::to_string(bar.Total()) + "\"><title>" +
             EscapeForHtml(bar.title) + "</title>";
  }
  void CloseBar() { text_ += "</g>\n"; }
  std::string Done() { return text_ + "</svg>\n"; }

 private:
  std::string text_;
};

// What a cut text ends in.
constexpr char kCutMark[] = "\xe2\x80\xa6";  // U+2026, an ellipsis

// The bytes of the escaped text's unit at at, and in *shown the characters
// it shows: a character reference shows one, a C escape its own length, a
// UTF-8 sequence one.
std::size_t UnitAt(std::string_view text, std::size_t at, std::size_t *shown) {
  *shown = 1;
  if (text[at] == '&') {
    const std::size_t end = text.find(';', at);
    return end == text.npos ? 1 : end - at + 1;
  }
  if (text[at] == '\\' && at + 1 < text.size()) {
    *shown = text[at + 1] == 'x' && at + 3 < text.size() ? 4 : 2;
    return *shown;
  }
  std::size_t n = 1;
  while (at + n < text.size() &&
         (static_cast<unsigned char>(text[at + n]) & 0xc0) == 0x80) {
    ++n;
  }
  return n;
}

// Grid lines with their labels, and the axis.
void DrawGrid(const Axis &axis, double left, double right, double bottom,
              double top, Svg *svg) {
  for (int64_t v = axis.step; v <= axis.top; v += axis.step) {
    const double y = bottom - double(v) / double(axis.top) * (bottom - top);
    svg->Line("grid", left, y, right, y);
    svg->Text("", "end", left - 4, y + 4,
              std::to_string(v / axis.unit) + axis.suffix);
  }
  svg->Line("axis", left, bottom, right, bottom);
  svg->Text("", "end", left - 4, bottom + 4, "0");
}

// The left edge of a plot whose grid labels are these: room for the
// longest of them.
double PlotLeft(const Axis &axis) {
  const std::size_t longest =
      std::to_string(axis.top / axis.unit).size() + std::strlen(axis.suffix);
  return std::max(kPlotLeft, double(longest) * kLabelCharWidth + 8);
}

// Where a label of this many characters, centred at x, stays whole within
// the chart's width.
double LabelCentre(double x, std::size_t characters) {
  const double half = double(characters) * kLabelCharWidth / 2 + 2;
  return std::clamp(x, half, std::max(half, kChartWidth - half));
}

// Vertical bars, one per group, stacked when there are two series.
// REQUIRES: bars.size() <= kMaxBars.
std::string ColumnChart(const char *label, const std::vector<Bar> &bars,
                        const Series &series, const Axis &axis) {
  Svg svg(label, kChartHeight);
  const double left = PlotLeft(axis);
  DrawGrid(axis, left, kPlotRight, kPlotBottom, kPlotTop, &svg);
  const double slot =
      (kPlotRight - left) / double(std::max<std::size_t>(bars.size(), 1));
  std::size_t longest_label = 1, longest_figure = 1;
  for (const Bar &bar : bars) {
    longest_label = std::max(longest_label, bar.label.size());
    longest_figure = std::max(longest_figure, bar.figure.size());
  }
  // Every label_every-th bar is labelled, so that labels never overlap.
  const auto label_every =
      std::size_t(double(longest_label + 1) * kLabelCharWidth / slot + 1);
  const bool figures = double(longest_figure) * kFigureCharWidth <= slot;
  const double scale = (kPlotBottom - kPlotTop) / double(axis.top);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar &bar = bars[i];
    const double x = left + double(i) * slot + slot * 0.1;
    const double width = std::max(slot * 0.8, 0.5);
    svg.OpenBar(bar);
    double y = kPlotBottom;
    for (int s = 0; s < series.count; ++s) {
      const double h = double(bar.parts[s]) * scale;
      y -= h;
      svg.Rect(series.classes[s], x, y, width, h);
    }
    if (figures && bar.Total() != 0) {
      svg.Text("figure", "middle", x + width / 2, y - 3, bar.figure);
    }
    svg.CloseBar();
    if (i % label_every == 0) {
      svg.Markup("", "middle",
                 LabelCentre(x + width / 2, ShownLength(bar.label)),
                 kPlotBottom + 16, bar.label);
    }
  }
  return svg.Done();
}

// The width a label's markup is thought to take at the most: a character
// beyond ASCII (Cyrillic, a box drawing) as wide as the font is high.
double LabelWidth(std::string_view markup) {
  double width = 0;
  for (std::size_t at = 0, n = 0; at < markup.size(); at += n) {
    std::size_t shown;
    n = UnitAt(markup, at, &shown);
    width +=
        double(shown) *
        (static_cast<unsigned char>(markup[at]) < 0x80 ? kLabelCharWidth : 17);
  }
  return width;
}

// Horizontal bars, one per remote, made and received calls stacked.
std::string RemoteChart(const std::vector<Bar> &bars) {
  const double height = kPlotTop + double(bars.size()) * kRemoteRowHeight + 20;
  const double bottom = height - 20;
  int64_t max = 1;
  std::size_t longest_figure = 1;
  for (const Bar &bar : bars) {
    max = std::max(max, bar.Total());
    longest_figure = std::max(longest_figure, bar.figure.size());
  }
  const Axis axis = CountAxis(max);
  // Room for the figure after the longest bar.
  const double right =
      kChartWidth - 8 - double(longest_figure) * kFigureCharWidth;
  // A label wider than this is squeezed into it.
  constexpr double kLabelRoom = kRemoteBarLeft - 10;
  Svg svg("Remotes with the most sessions", height);
  for (int64_t v = axis.step; v <= axis.top; v += axis.step) {
    const double x = kRemoteBarLeft +
                     double(v) / double(axis.top) * (right - kRemoteBarLeft);
    svg.Line("grid", x, kPlotTop - 6, x, bottom);
    const std::string figure = std::to_string(v);
    svg.Text("", "middle", LabelCentre(x, figure.size()), bottom + 16, figure);
  }
  svg.Line("axis", kRemoteBarLeft, kPlotTop - 6, kRemoteBarLeft, bottom);
  const double scale = (right - kRemoteBarLeft) / double(axis.top);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar &bar = bars[i];
    const double y = kPlotTop + double(i) * kRemoteRowHeight;
    svg.OpenBar(bar);
    double x = kRemoteBarLeft;
    for (int s = 0; s < 2; ++s) {
      const double w = double(bar.parts[s]) * scale;
      svg.Rect(s == 0 ? "out" : "in", x, y, w, kRemoteRowHeight - 6);
      x += w;
    }
    svg.Text("figure", "start", x + 4, y + 13, bar.figure);
    svg.CloseBar();
    svg.Markup("", "end", kRemoteBarLeft - 6, y + 13, bar.label,
               LabelWidth(bar.label) > kLabelRoom ? kLabelRoom : 0);
  }
  return svg.Done();
}

std::string Legend() {
  return "<p class=\"legend\"><span class=\"key out\"></span>calls made"
         "<span class=\"key in\"></span>calls received</p>\n";
}

std::string SessionsTitle(const std::string &group, const TotalsRow &row) {
  return group + ": " + Count(row.sessions) + " sessions, " +
         Count(row.outgoing) + " made, " + Count(row.incoming) + " received";
}

std::string Section(const char *id, const char *heading,
                    const std::string &body) {
  return std::string("<section id=\"") + id + "\">\n<h2>" + heading +
         "</h2>\n" + body + "</section>\n";
}

// A column a table has for its groups alone: its heading, and each
// group's cell as markup.
struct ExtraColumn {
  const char *heading;
  std::function<std::string(const std::string &group)> cell;
};

// A table row per group, a row for the rest when there is one, and the
// row of them all. The end line's two numbers are the kilobytes sent and
// received.
std::string Table(const char *caption, const char *heading,
                  const std::vector<TotalsRow> &rows, const TotalsRow *rest,
                  const ExtraColumn *extra = nullptr) {
  std::string t =
      std::string("<div class=\"scroll\"><table><caption>") + caption +
      "</caption>\n<thead><tr><th>" + heading +
      "</th><th>Sessions</th><th>In</th><th>Out</th>"
      "<th>Online</th><th>KB sent</th><th>KB received</th>"
      "<th>Mean speed</th>" +
      (extra != nullptr ? std::string("<th>") + extra->heading + "</th>"
                        : std::string()) +
      "</tr></thead>\n<tbody>\n";
  TotalsRow all;
  all.group = "All";
  bool in_rows = true;
  const auto line = [&t, &in_rows, extra](const TotalsRow &row) {
    t += "<tr><td>" + EscapeForHtml(row.group) + "</td><td>" +
         Count(row.sessions) + "</td><td>" + Count(row.incoming) + "</td><td>" +
         Count(row.outgoing) + "</td><td>" +
         FormatDuration(row.online_seconds) + "</td><td>" +
         std::to_string(row.end_first_total) + "</td><td>" +
         std::to_string(row.end_second_total) + "</td><td>" +
         std::to_string(row.MeanSpeed()) + "</td>";
    if (extra != nullptr) {
      t +=
          "<td>" + (in_rows ? extra->cell(row.group) : std::string()) + "</td>";
    }
    t += "</tr>\n";
  };
  for (const TotalsRow &row : rows) {
    line(row);
    all.Add(row);
  }
  in_rows = false;
  if (rest != nullptr) {
    line(*rest);
    all.Add(*rest);
  }
  t += "</tbody>\n<tfoot>\n";
  line(all);
  return t + "</tfoot></table></div>\n";
}

// How many periods from the one that holds first_day to the one that holds
// last_day.
int64_t PeriodsSpanned(Grouping grouping, int64_t first_day, int64_t last_day) {
  const Date first = DateOfDay(first_day), last = DateOfDay(last_day);
  switch (grouping) {
    case Grouping::kWeek:
      // From the Monday of the first day's week.
      return (last_day - (first_day - FloorModulo(first_day - 4, 7))) / 7 + 1;
    case Grouping::kMonth:
      return (last.year - first.year) * 12 + last.month - first.month + 1;
    case Grouping::kYear:
      return last.year - first.year + 1;
    case Grouping::kDay:
    case Grouping::kHour:
    case Grouping::kRemote:
      break;
  }
  return last_day - first_day + 1;
}

// The first day of the period that holds day.
int64_t PeriodStart(Grouping grouping, int64_t day) {
  switch (grouping) {
    case Grouping::kWeek:
      return day - FloorModulo(day - 4, 7);
    case Grouping::kMonth: {
      const Date date = DateOfDay(day);
      return DaysFromCivil(date.year, date.month, 1);
    }
    case Grouping::kYear:
      return DaysFromCivil(DateOfDay(day).year, 1, 1);
    case Grouping::kDay:
    case Grouping::kHour:
    case Grouping::kRemote:
      break;
  }
  return day;
}

// The rows of the periods from the one that holds first_day to the one
// that holds last_day, in order, those without a session as empty rows.
// rows: the totals' rows, in order.
// REQUIRES: the periods are few (a chart's, at most kMaxBars).
std::vector<TotalsRow> PeriodsCharted(Grouping grouping,
                                      const std::vector<TotalsRow> &rows,
                                      int64_t first_day, int64_t last_day) {
  std::vector<TotalsRow> filled;
  std::size_t next = 0;
  for (int64_t day = PeriodStart(grouping, first_day); day <= last_day;
       day = NextPeriodStart(grouping, day)) {
    const int64_t key = PeriodKey(grouping, day);
    while (next < rows.size() && rows[next].key < key) ++next;
    if (next < rows.size() && rows[next].key == key) {
      filled.push_back(rows[next++]);
    } else {
      filled.emplace_back();
      filled.back().group = PeriodName(grouping, key);
      filled.back().key = key;
    }
  }
  return filled;
}

// The last max rows, and the rest added up in *earlier (named for them).
std::vector<TotalsRow> LatestRows(std::vector<TotalsRow> rows, std::size_t max,
                                  const char *earlier_name,
                                  TotalsRow *earlier) {
  const std::size_t cut = rows.size() > max ? rows.size() - max : 0;
  for (std::size_t i = 0; i < cut; ++i) earlier->Add(rows[i]);
  earlier->group = std::string(earlier_name) + " (" + Count(cut) + ")";
  rows.erase(rows.begin(), rows.begin() + long(cut));
  return rows;
}

// A chart's bar label: the period's name, or its part after the year.
std::string PeriodLabel(Grouping grouping, const std::string &name) {
  return EscapeForHtml(grouping == Grouping::kDay ? name.substr(5) : name);
}

class HtmlReport : public HtmlPage {
 public:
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
    if (!session.has_start) return;
    const WallSeconds start = StartReading(session, zone_);
    if (!has_start_ || start < first_) {
      first_ = start;
      first_offset_ = session.offset;
    }
    if (!has_start_ || start > last_) {
      last_ = start;
      last_offset_ = session.offset;
    }
    has_start_ = true;
  }

  void Finish() override {
    if (write_) write_(Document(nullptr));
  }

  std::string Draw(const PageState &state) const override {
    return Document(&state);
  }

 private:
  // The days from the first start to the last are more than a stretch of
  // kLongSpanDays.
  bool LongSpan() const {
    return has_start_ && DayOf(last_) - DayOf(first_) >= kLongSpanDays;
  }
  // The first day that the day charts and the day table show.
  int64_t FirstDayShown() const {
    return LongSpan() ? DayOf(last_) - (kLongSpanDays - 1) : DayOf(first_);
  }

  // state: null for a report of a run that has ended.
  std::string Document(const PageState *state) const {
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
    const std::string made = FormatWall(state.made_at, 0, TimeZone::kUtc);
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
    if (context_ != nullptr && !context_->zone.empty()) zone = context_->zone;
    std::string a = "<p class=\"scope\">Times in " + EscapeForHtml(zone) +
                    ". " + EscapeForHtml(scope_) + "</p>\n";
    if (context_ == nullptr) return a;
    std::string made;
    if (state != nullptr) {
      made = "Made " + FormatWall(state->made_at, 0, TimeZone::kUtc);
    } else if (context_->has_made_at) {
      made = "Made " + FormatWall(context_->made_at, 0, TimeZone::kUtc);
    }
    std::string from;
    const std::vector<ReportSource> &sources = context_->sources;
    for (std::size_t i = 0; i < sources.size() && i < kSourcesNamed; ++i) {
      from += (from.empty() ? "" : ", ") + EscapeForHtml(sources[i].name);
      if (!sources[i].anchor.empty()) {
        from += " (" + EscapeForHtml(sources[i].anchor) + ")";
      }
    }
    if (sources.size() > kSourcesNamed) {
      from += " and " + Count(sources.size() - kSourcesNamed) + " more logs";
    }
    if (!context_->history.empty()) {
      from = "the history " + EscapeForHtml(context_->history) +
             (from.empty() ? "" : ", " + from + " added");
    }
    if (made.empty() && from.empty()) return a;
    if (!from.empty()) {
      made += (made.empty() ? "From " : " from ") + from;
    }
    return a + "<p class=\"scope\" id=\"made\">" + made + ".</p>\n";
  }

  std::string Summary(const TotalsRow &all, std::size_t remote_count) const {
    std::string s = "<dl class=\"summary\">\n";
    const auto item = [&s](const char *term, const std::string &value) {
      s += std::string("<div><dt>") + term + "</dt><dd>" + value +
           "</dd></div>\n";
    };
    item("Sessions", Count(all.sessions) + " (" + Count(all.outgoing) +
                         " made, " + Count(all.incoming) + " received)");
    std::string online = FormatDuration(all.online_seconds);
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
    if (has_start_) {
      item("First start", FormatWall(first_, first_offset_, zone_));
      item("Last start", FormatWall(last_, last_offset_, zone_));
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
    return PeriodsSpanned(grouping, DayOf(first_), DayOf(last_));
  }

  // Time online and sessions per period, from first_day to the last start.
  // REQUIRES: at most kMaxBars periods from first_day on.
  std::string PeriodCharts(Grouping grouping,
                           const std::vector<TotalsRow> &rows,
                           int64_t first_day, const std::string &per,
                           const std::string &id_suffix) const {
    std::vector<Bar> online, calls;
    int64_t max_online = 0, max_calls = 0;
    for (const TotalsRow &row :
         PeriodsCharted(grouping, rows, first_day, DayOf(last_))) {
      Bar bar;
      bar.key = row.group;
      bar.label = PeriodLabel(grouping, row.group);
      bar.parts[0] = row.online_seconds;
      bar.figure = HoursMinutes(row.online_seconds);
      bar.title =
          row.group + ": " + FormatDuration(row.online_seconds) + " online";
      online.push_back(bar);
      bar.parts[0] = int64_t(row.outgoing);
      bar.parts[1] = int64_t(row.incoming);
      bar.figure = Count(row.sessions);
      bar.title = SessionsTitle(row.group, row);
      calls.push_back(bar);
      max_online = std::max(max_online, row.online_seconds);
      max_calls = std::max(max_calls, int64_t(row.sessions));
    }
    const std::string online_heading = "Time online per " + per;
    const std::string sessions_heading = "Sessions per " + per;
    const std::string online_id = "online-per-" + id_suffix;
    const std::string sessions_id = "sessions-per-" + id_suffix;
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
      const int64_t first_day = DayOf(first_);
      if (SpanIn(Grouping::kMonth) <= int64_t(kMaxBars)) {
        charts += PeriodCharts(Grouping::kMonth, by_month_.Rows(), first_day,
                               "month", "month");
      } else if (SpanIn(Grouping::kYear) <= int64_t(kMaxBars)) {
        charts += PeriodCharts(Grouping::kYear, by_year_.Rows(), first_day,
                               "year", "year");
      } else {
        const int64_t year = DateOfDay(DayOf(last_)).year;
        charts += PeriodCharts(
            Grouping::kYear, by_year_.Rows(),
            DaysFromCivil(year - int64_t(kMaxBars) + 1, 1, 1),
            "year, the last " + Count(kMaxBars) + " years", "year");
      }
      if (SpanIn(Grouping::kWeek) <= int64_t(kMaxBars)) {
        charts += PeriodCharts(Grouping::kWeek, by_week_.Rows(), first_day,
                               "week", "week");
      }
    }
    charts += PeriodCharts(Grouping::kDay, by_day_.Rows(), FirstDayShown(),
                           LongSpan() ? "day, the last 92 days" : "day", "day");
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
      Bar &bar = by_hour[std::size_t(std::stoi(row.group))];
      bar.parts[0] = int64_t(row.outgoing);
      bar.parts[1] = int64_t(row.incoming);
      bar.figure = Count(row.sessions);
      bar.title = SessionsTitle(row.group, row);
      max_hour = std::max(max_hour, int64_t(row.sessions));
    }
    std::vector<Bar> top;
    for (std::size_t i = 0; i < remotes.size() && i < kRemotesCharted; ++i) {
      const TotalsRow &row = remotes[i];
      Bar bar;
      bar.key = row.group;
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
    while (cut < days.size() && days[cut].key < first_shown) {
      earlier.Add(days[cut++]);
    }
    earlier.group = "Earlier days (" + Count(cut) + ")";
    days.erase(days.begin(), days.begin() + long(cut));
    const auto latest = [](const Totals &totals, const char *caption,
                           const char *heading, const char *earlier_name) {
      TotalsRow rest;
      const std::vector<TotalsRow> rows =
          LatestRows(totals.Rows(), kMaxPeriodRows, earlier_name, &rest);
      const bool shortened = rest.sessions != 0;
      const std::string full =
          shortened
              ? std::string(caption) + ", the latest " + Count(kMaxPeriodRows)
              : std::string(caption);
      return Table(full.c_str(), heading, rows, shortened ? &rest : nullptr);
    };
    const std::size_t listed = std::min(remotes.size(), kRemotesListed);
    const std::vector<TotalsRow> busiest(remotes.begin(),
                                         remotes.begin() + long(listed));
    TotalsRow others;
    for (std::size_t i = listed; i < remotes.size(); ++i)
      others.Add(remotes[i]);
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
    if (!LongSpan()) {
      t += latest(by_month_, "By month", "Month", "Earlier months");
    }
    const std::string caption =
        listed < remotes.size() ? "By remote, the " + Count(listed) + " busiest"
                                : std::string("By remote");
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
    if (!has_start_) return "";
    int64_t now = zone_ == TimeZone::kUtc ? last_ : last_ - last_offset_;
    int64_t silent_for = kGoneQuietSeconds;
    if (context_ != nullptr && context_->has_made_at) now = context_->made_at;
    if (context_ != nullptr && context_->silent_for != 0) {
      silent_for = context_->silent_for;
    }
    const std::string list =
        GoneQuietHtml(last_starts_, zone_, now, silent_for, kGoneQuietListed);
    return list.empty() ? "" : Section("gone-quiet", "Gone quiet", list);
  }

  TimeZone zone_;
  std::string scope_;
  const ReportContext *context_;  // may be null
  std::function<void(const std::string &)> write_;
  Totals by_day_, by_week_, by_hour_, by_month_, by_year_, by_remote_;
  LastStarts last_starts_;  // each remote's last session
  bool has_start_ = false;
  WallSeconds first_ = 0;  // readings of the earliest and latest start
  WallSeconds last_ = 0;
  int32_t first_offset_ = 0;  // and their offsets
  int32_t last_offset_ = 0;
};

}  // namespace

std::string EscapeForHtml(std::string_view s) {
  std::string out;
  for (const char ch : EscapeForText(s)) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:  // valid UTF-8: EscapeForText made it so
        out += ch;
    }
  }
  return out;
}

std::string CutForHtml(std::string_view s, std::size_t max) {
  const std::string escaped = EscapeForHtml(s);
  // kept: the bytes of the whole units that leave room for the mark.
  std::size_t shown = 0, kept = 0;
  for (std::size_t at = 0, n = 0; at < escaped.size(); at += n) {
    std::size_t unit_shown;
    n = UnitAt(escaped, at, &unit_shown);
    shown += unit_shown;
    if (shown > max) return escaped.substr(0, kept) + kCutMark;
    if (shown < max) kept = at + n;
  }
  return escaped;
}

std::unique_ptr<SessionSink> MakeHtmlReport(const std::string &path,
                                            TimeZone zone,
                                            const std::string &scope,
                                            const ReportContext *context,
                                            std::string *error) {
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
  return std::make_unique<HtmlReport>(zone, scope, context, nullptr);
}

std::unique_ptr<SessionSink> MakeHtmlDocument(TimeZone zone,
                                              const std::string &scope,
                                              const ReportContext *context,
                                              std::string *document) {
  return std::make_unique<HtmlReport>(
      zone, scope, context,
      [document](const std::string &text) { *document = text; });
}

}  // namespace kyv_lister
