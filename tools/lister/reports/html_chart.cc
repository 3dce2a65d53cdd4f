#include "lister/reports/html_chart.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "lister/common/formatting.h"
#include "lister/reports/html_text.h"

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
// At most this many grid lines above the axis.
constexpr int64_t kTicks = 4;
// The remotes chart's rows, and where its bars begin.
constexpr double kRemoteRowHeight = 22;
constexpr double kRemoteBarLeft = 190;

// A number of user units, to a tenth.
std::string Units(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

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

}  // namespace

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

}  // namespace kyv_lister
