// The terminal as a full screen for the live view, one implementation per
// platform: terminal_posix.cc (ncurses), terminal_windows.cc (the
// console's virtual-terminal mode).
#ifndef KYV_TOOLS_LISTER_PLATFORM_TERMINAL_H
#define KYV_TOOLS_LISTER_PLATFORM_TERMINAL_H

#include <memory>
#include <string>
#include <vector>

namespace kyv_lister {

enum class TerminalEvent {
  kNothing,  // the wait timed out, or a key that means nothing
  kWoken,    // Wake() was called
  kResized,  // the window has a new size; Size() gives it
  kQuit,     // q was pressed
};

struct TerminalSize {
  int width = 0;
  int height = 0;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual TerminalSize Size() const = 0;
  // Puts rows on the screen from its top; each row holds printable ASCII
  // alone. Only what changed since the last call is sent.
  virtual void Draw(const std::vector<std::string> &rows) = 0;
  // Waits at most timeout_ms (-1: as long as it takes) for a key, a new
  // size or Wake().
  virtual TerminalEvent Wait(int timeout_ms) = 0;
  // From any thread: ends a Wait, or the next one.
  virtual void Wake() = 0;
};

// Takes over the terminal of standard input and output, full screen, until
// the value is destroyed, which leaves the terminal as it was. Null with a
// one-line *error when they are not a terminal it can drive.
// REQUIRES: StopOnSignals was called before, so that Ctrl-C ends the run.
std::unique_ptr<Terminal> OpenTerminal(std::string *error);

}  // namespace kyv_lister

#endif
