#include "lister/command/progress.h"

#include <cstdio>
#include <string>

namespace kyv_lister {
namespace {

// The line appears after this long, and is redrawn at most this often.
constexpr auto kQuietTime = std::chrono::milliseconds(700);
constexpr auto kRedrawTime = std::chrono::milliseconds(200);
constexpr std::uintmax_t kMebibyte = 1024 * 1024;

}  // namespace

Progress::Progress(bool enabled, std::uintmax_t total)
    : enabled_(enabled), total_(total), start_(Clock::now()), last_(start_) {}

Progress::~Progress() { Finish(); }

void Progress::Update(std::uintmax_t done) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kQuietTime || now - last_ < kRedrawTime) return;
  last_ = now;
  shown_ = true;
  std::string line = "\rquenrix-sessions: ";
  if (total_ != 0) {
    line += std::to_string(done * 100 / total_) + "% of " +
            std::to_string(total_ / kMebibyte) + " MiB ";
  } else {
    line += std::to_string(done / kMebibyte) + " MiB read ";
  }
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void Progress::Finish() {
  if (!shown_) return;
  shown_ = false;
  // Blanks over the line, then back to its start.
  std::fprintf(stderr, "\r%40s\r", "");
  std::fflush(stderr);
}

}  // namespace kyv_lister
