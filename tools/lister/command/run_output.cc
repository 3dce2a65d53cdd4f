#include "lister/command/run_output.h"

#include "lister/common/formatting.h"

namespace kyv_lister {

void Tell(std::FILE *err, const std::string &message) {
  std::fputs(("quenrix-sessions: " + EscapeForMessage(message) + "\n").c_str(),
             err);
  // Windows' C runtime holds standard error to a file like any stream: the
  // word goes out in its place among the listing's lines.
  std::fflush(err);
}

int Fail(const Streams &io, int status, const std::string &message) {
  Tell(io.err, message);
  return status;
}

int WriteAll(const Streams &io, const std::string &text) {
  OutputCheck output(io);
  std::fputs(text.c_str(), io.out);
  return output.Flushed() ? kExitListed : output.Report();
}

}  // namespace kyv_lister
