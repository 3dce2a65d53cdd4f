#include <fcntl.h>
#include <io.h>

#include "pipe.h"

namespace kyv_test {

namespace {

constexpr unsigned kPipeBytes = 64 * 1024;

}  // namespace

// A pipe of the system's (CreatePipe), as a shell makes for "| more".
Pipe::Pipe() {
  int ends[2];
  if (_pipe(ends, kPipeBytes, _O_BINARY) != 0) return;
  reader_ = ends[0];
  writer_ = _fdopen(ends[1], "wb");
  if (writer_ == nullptr) _close(ends[1]);
}

Pipe::~Pipe() {
  CloseReader();
  if (writer_ != nullptr) std::fclose(writer_);
}

void Pipe::CloseReader() {
  if (reader_ >= 0) _close(reader_);
  reader_ = -1;
}

}  // namespace kyv_test
