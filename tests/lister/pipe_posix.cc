/*
 * Opens the pipe as two bare descriptors and wraps only the write end in a stream, which then owns
 * that descriptor until fclose.
 */
#include <unistd.h>

#include <csignal>

#include "pipe.h"

namespace kyv_test {

Pipe::Pipe() {
  std::signal(SIGPIPE, SIG_IGN);  // as the lister's main does
  int ends[2];
  if (pipe(ends) != 0) return;
  reader_ = ends[0];
  writer_ = fdopen(ends[1], "wb");
  if (writer_ == nullptr) close(ends[1]);
}

Pipe::~Pipe() {
  CloseReader();
  if (writer_ != nullptr) std::fclose(writer_);
}

void Pipe::CloseReader() {
  if (reader_ >= 0) close(reader_);
  reader_ = -1;
}

}  // namespace kyv_test
