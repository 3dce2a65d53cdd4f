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

std::string RemoteText(std::string_view word, Charset charset) {
  return IsAscii(word) ? std::string(word) : ToUtf8(word, charset);
}

void SetRemote(std::string_view text, Session *session) {
  std::size_t n = text.size();
  if (n > kRemoteTextMax) {
    n = kRemoteTextMax;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80) --n;
  }
  std::memcpy(session->remote, text.data(), n);
  session->remote_length = static_cast<uint8_t>(n);
}

Session SessionOf(const SessionRecord &record, Charset charset) {
  Session s;
  s.has_start = record.StartTime != 0;
  s.start = record.StartTime;
  s.duration = record.Duration;
  s.direction = record.Direction;
  s.speed = record.ConnectSpeed;
  s.end_first = record.EndFirstNumber;
  s.end_second = record.EndSecondNumber;
  SetRemote(RemoteText(RemoteWord(record), charset), &s);
  return s;
}

}  // namespace kyv_lister
