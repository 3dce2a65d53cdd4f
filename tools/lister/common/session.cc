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

namespace {

// n bytes, n at most kRemoteTextMax, copied in two overlapping pieces of a
// fixed size where that covers them: a remote is a few dozen bytes, and a
// copy of any length was a tenth of listing a placed session.
void CopyRemote(const char *from, std::size_t n, char *to) {
  if (n >= 16 && n <= 32) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8 && n < 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    std::memcpy(to, from, n);
  }
}

}  // namespace

void SetRemote(std::string_view text, Session *session) {
  std::size_t n = text.size();
  if (n > kRemoteTextMax) {
    n = kRemoteTextMax;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80) --n;
  }
  CopyRemote(text.data(), n, session->remote);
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
