#include "lister/common/session.h"

#include <cstring>

namespace kyv_lister {

std::string_view RemoteWord(const SessionRecord &record) {
  const char *remote = record.Remote;
  const void *end = std::memchr(remote, '\0', sizeof record.Remote);
  std::size_t n = end != nullptr
                      ? std::size_t(static_cast<const char *>(end) - remote)
                      : sizeof record.Remote;
  if (n > 0 && remote[n - 1] == ' ') --n;
  return {remote, n};
}

void SetRemote(std::string_view word, Session *session) {
  const std::size_t n = word.size() < kRemoteMax ? word.size() : kRemoteMax;
  std::memcpy(session->remote, word.data(), n);
  session->remote_length = static_cast<uint8_t>(n);
}

Session SessionOf(const SessionRecord &record) {
  Session s;
  s.has_start = record.StartTime != 0;
  s.start = record.StartTime;
  s.duration = record.Duration;
  s.direction = record.Direction;
  s.speed = record.ConnectSpeed;
  s.end_first = record.EndFirstNumber;
  s.end_second = record.EndSecondNumber;
  SetRemote(RemoteWord(record), &s);
  return s;
}

}  // namespace kyv_lister
