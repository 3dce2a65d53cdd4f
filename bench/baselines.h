// What the benchmarks and the timing program measure the host's walk
// against, and the walk itself, so that both time the same code.
#ifndef KYV_BENCH_BASELINES_H
#define KYV_BENCH_BASELINES_H

#include <cstddef>
#include <cstring>
#include <string>

#include "host/plugin_host.h"

namespace kyv_bench {

// The lines of the buffer, counted with one memchr call per line.
inline std::size_t CountLines(const std::string &text) {
  std::size_t lines = 0;
  const char *p = text.data();
  const char *const end = p + text.size();
  while ((p = static_cast<const char *>(
              std::memchr(p, '\n', std::size_t(end - p)))) != nullptr) {
    ++lines;
    ++p;
  }
  return lines;
}

// One pass over the buffer, the least any scan of it can cost.
inline std::size_t OnePass(const std::string &text) {
  return std::memchr(text.data(), '\0', text.size()) == nullptr;
}

// A host that holds the whole file in one text and calls GetItem from each
// returned position.
inline std::size_t WholeTextWalk(const kyv_host::PluginApi &api,
                                 const std::string &text) {
  std::size_t sessions = 0;
  SessionRecord record;
  for (const char *p = text.c_str();
       (p = api.GetItem(p, &record)) != nullptr;) {
    ++sessions;
  }
  return sessions;
}

}  // namespace kyv_bench

#endif
