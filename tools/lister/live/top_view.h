// --top: the terminal view of the followed logs, drawn by a thread of its
// own as sessions come, at most kMaxRedrawsPerSecond times a second, and
// again at once when the window changes size and once a minute (the clock,
// the spans of the quiet links). q asks the run to end, as Ctrl-C does.
#ifndef KYV_TOOLS_LISTER_LIVE_TOP_VIEW_H
#define KYV_TOOLS_LISTER_LIVE_TOP_VIEW_H

#include <functional>
#include <memory>
#include <string>

#include "lister/common/sink.h"
#include "lister/common/wall_clock.h"
#include "lister/platform/terminal.h"

namespace kyv_lister {

inline constexpr int kMaxRedrawsPerSecond = 5;

class TopView : public SessionSink {
 public:
  ~TopView() override = default;
  // Ends the drawing and gives the terminal back as it was; Take must not be
  // called after it.
  void Finish() override = 0;
};

// terminal: open, for the view alone from now on. logs: their names, for
// the heading. on_quit: called on the view's thread when q is pressed
// (once); it should end the run, which then calls Finish().
std::unique_ptr<TopView> MakeTopView(std::unique_ptr<Terminal> terminal,
                                     TimeZone zone, const std::string &logs,
                                     std::function<void()> on_quit);

}  // namespace kyv_lister

#endif
