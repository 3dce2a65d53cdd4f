// The HTML report's charts, as inline SVG: vertical bars per period or
// hour, stacked when there are two series, and horizontal bars per remote.
#ifndef KYV_TOOLS_LISTER_REPORTS_HTML_CHART_H
#define KYV_TOOLS_LISTER_REPORTS_HTML_CHART_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kyv_lister {

// No chart has more bars than this (two years of weeks): each keeps at
// least 3.75 units of the plot (398 units with the widest axis labels),
// 2.8 pixels at a phone's width. A span with more periods is
// charted by the next longer period (days, weeks, months, years), and the
// years, when even they are more, by the last of them.
constexpr std::size_t kMaxBars = 106;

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

Axis CountAxis(int64_t max);

// Seconds shown as minutes, or as hours once they reach three.
Axis TimeAxis(int64_t max_seconds);

// Vertical bars, one per group, stacked when there are two series.
// REQUIRES: bars.size() <= kMaxBars.
std::string ColumnChart(const char *label, const std::vector<Bar> &bars,
                        const Series &series, const Axis &axis);

// Horizontal bars, one per remote, made and received calls stacked.
std::string RemoteChart(const std::vector<Bar> &bars);

// The key to the colours of calls made and received.
std::string Legend();

}  // namespace kyv_lister

#endif
