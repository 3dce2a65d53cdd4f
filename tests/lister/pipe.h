// A pipe that a run writes its listing to, whose reader the test closes:
// one implementation per platform, pipe_posix.cc and pipe_windows.cc.
#ifndef KYV_TESTS_LISTER_PIPE_H
#define KYV_TESTS_LISTER_PIPE_H

#include <cstdio>

namespace kyv_test {

class Pipe {
 public:
  // Both ends open; a write to the pipe once its reader is gone fails
  // (EPIPE) instead of ending the test.
  Pipe();
  ~Pipe();
  Pipe(const Pipe &) = delete;
  Pipe &operator=(const Pipe &) = delete;

  // The write end as a stream, or null when the pipe could not be made.
  std::FILE *writer() const { return writer_; }
  // The reader goes: the pipe has no read end from now on.
  void CloseReader();

 private:
  int reader_ = -1;
  std::FILE *writer_ = nullptr;
};

}  // namespace kyv_test

#endif
