// ncurses draws the screen. A window's new size (SIGWINCH) and Wake() each
// put a byte into a pipe that Wait polls beside standard input, so that the
// signal's handler does nothing but write(), whichever thread it runs on.
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "lister/platform/terminal.h"

namespace kyv_lister {
namespace {

constexpr char kWakeByte = 'w';
constexpr char kResizeByte = 'r';

// One for the whole process, so one CursesTerminal can be open at a time. While it is -1 the
// handler writes nothing.
int g_signal_pipe = -1;  // the write end, for the handler

extern "C" void NoteResize(int) {
  // The signal may land between another call's failure and the reading of its errno, which this
  // write must not change.
  const int saved = errno;
  if (g_signal_pipe >= 0) {
    const ssize_t ignored = write(g_signal_pipe, &kResizeByte, 1);
    (void)ignored;
  }
  errno = saved;
}

bool MakePipe(int fds[2]) {
  if (pipe(fds) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    // Non-blocking at both ends: Wait can read until the pipe is empty without hanging, and a full
    // pipe cannot stall Wake() or the signal's handler.
    fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    fcntl(fds[i], F_SETFD, FD_CLOEXEC);
  }
  return true;
}

// Whether TERM names a terminal that can place the cursor: without that
// there is no full screen to draw.
bool TerminalCanAddress(std::string *error) {
  const char *term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    *error = "--top needs a terminal, and TERM is not set";
    return false;
  }
  int status = 0;
  // Given a status to fill in, setupterm returns its error; given null it would print a message
  // and end the program.
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    *error = std::string("--top cannot drive the terminal TERM=") + term +
             (status == 0 ? " (the terminal database does not know it)"
                          : " (it is a hard-copy terminal)");
    return false;
  }
  const char *cup = tigetstr(const_cast<char *>("cup"));
  const bool addressable =
      cup != nullptr && cup != reinterpret_cast<char *>(-1);
  del_curterm(cur_term);
  if (!addressable) {
    *error = std::string("--top cannot drive the terminal TERM=") + term +
             ": it cannot place the cursor";
    return false;
  }
  return true;
}

// Owns the curses screen and both ends of the pipe. Draw and Wait work on curses' global state and
// belong on one thread; Wake() touches the pipe alone, so any thread may call it.
class CursesTerminal : public Terminal {
 public:
  CursesTerminal(SCREEN *screen, const int pipe[2],
                 const struct sigaction &old_winch)
      : screen_(screen),
        read_end_(pipe[0]),
        write_end_(pipe[1]),
        old_winch_(old_winch) {
    cbreak();  // Ctrl-C still raises SIGINT
    noecho();
    nonl();
    curs_set(0);
    nodelay(stdscr, TRUE);
    keypad(stdscr, TRUE);
  }

  ~CursesTerminal() override {
    endwin();
    delscreen(screen_);
    // The old handling comes back before the pipe is closed, so that a late resize cannot write to
    // a closed descriptor or to a file that has since taken its number.
    sigaction(SIGWINCH, &old_winch_, nullptr);
    g_signal_pipe = -1;
    close(read_end_);
    close(write_end_);
  }

  TerminalSize Size() const override { return {COLS, LINES}; }

  void Draw(const std::vector<std::string> &rows) override {
    // Each line is blanked and rewritten in curses' own copy of the screen, so lines past the end
    // of rows come out empty; refresh then sends the difference.
    for (int y = 0; y < LINES; ++y) {
      move(y, 0);
      clrtoeol();
      if (std::size_t(y) < rows.size()) {
        mvaddnstr(y, 0, rows[std::size_t(y)].c_str(), COLS);
      }
    }
    refresh();
  }

  TerminalEvent Wait(int timeout_ms) override {
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {read_end_, POLLIN, 0}};
    // SA_RESTART does not cover poll: a signal can end it early with kNothing, even when
    // timeout_ms is -1. The resize byte stays in the pipe, and the next Wait finds it.
    if (poll(fds, 2, timeout_ms) <= 0) return TerminalEvent::kNothing;
    TerminalEvent event = TerminalEvent::kNothing;
    if ((fds[1].revents & POLLIN) != 0) {
      char bytes[64];
      ssize_t got;
      bool resized = false;
      // Takes all that has piled up, so the bytes "wwr" give a single kResized and no kWoken after
      // it.
      while ((got = read(read_end_, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
          resized = resized || bytes[i] == kResizeByte;
        }
      }
      event = resized ? Resize() : TerminalEvent::kWoken;
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      // Comes after the pipe so that q replaces kResized or kWoken. Other keys are read and
      // dropped, or poll would report them again at once.
      for (int key; (key = getch()) != ERR;) {
        if (key == 'q' || key == 'Q') event = TerminalEvent::kQuit;
      }
      // A terminal that went away ends the view as q does.
      if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) {
        event = TerminalEvent::kQuit;
      }
    }
    return event;
  }

  void Wake() override {
    const ssize_t ignored = write(write_end_, &kWakeByte, 1);
    (void)ignored;
  }

 private:
  TerminalEvent Resize() {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
        size.ws_col > 0) {
      resizeterm(size.ws_row, size.ws_col);
    }
    // Also makes the next refresh repaint the whole screen instead of the difference.
    clear();
    return TerminalEvent::kResized;
  }

  SCREEN *screen_;
  int read_end_;
  int write_end_;
  struct sigaction old_winch_;
};

}  // namespace

std::unique_ptr<Terminal> OpenTerminal(std::string *error) {
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) {
    *error = "--top draws on a terminal: standard input and output must be one";
    return nullptr;
  }
  if (!TerminalCanAddress(error)) return nullptr;
  int fds[2];
  if (!MakePipe(fds)) {
    *error = std::string("--top cannot make its pipe: ") + std::strerror(errno);
    return nullptr;
  }
  // Installed first, ncurses keeps this handler instead of its own.
  g_signal_pipe = fds[1];
  struct sigaction winch {
  }, old_winch{};
  winch.sa_handler = NoteResize;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &old_winch);
  SCREEN *screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    sigaction(SIGWINCH, &old_winch, nullptr);
    g_signal_pipe = -1;
    close(fds[0]);
    close(fds[1]);
    *error = "--top cannot drive this terminal (ncurses refused it)";
    return nullptr;
  }
  set_term(screen);
  return std::make_unique<CursesTerminal>(screen, fds, old_winch);
}

}  // namespace kyv_lister
