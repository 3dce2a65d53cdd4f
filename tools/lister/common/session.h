// One session as the lister reports it: the library's record read out of
// its fixed fields, the remote as the word alone.
#ifndef KYV_TOOLS_LISTER_COMMON_SESSION_H
#define KYV_TOOLS_LISTER_COMMON_SESSION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Kyv_Quenrix.h"
#include "lister/common/charset.h"

namespace kyv_lister {

// The longest remote word a record's field can hold: the library always
// ends it within the field, but a field without its terminator is read to
// its end.
inline constexpr std::size_t kRemoteMax = sizeof(SessionRecord{}.Remote);
// The longest remote a session holds, as UTF-8: a word of 85 characters
// that each take three bytes (box drawings) fits; a longer one is cut at a
// character.
inline constexpr std::size_t kRemoteTextMax = 255;

struct Session {
  bool has_start = false;  // false: the library found no stamp for the start
  int64_t start = 0;       // seconds since 1970-01-01 00:00:00 UTC
  // Seconds east of UTC that the library applied to the start's stamp: the
  // log's own clock read start + offset when its line was written. 0 until
  // the session's year is placed (years.h).
  int32_t offset = 0;
  int32_t duration = 0;  // seconds; negative when the stamps run back
  char direction = '?';  // 'I' answered, 'O' dialled
  int32_t speed = 0;
  int32_t end_first = 0;
  int32_t end_second = 0;
  uint8_t remote_length = 0;
  // UTF-8, not terminated: its first remote_length bytes. A union member,
  // so that a session is made without setting the other bytes (a tenth of
  // placing a session) and copied whole as it is.
  union {
    char remote[kRemoteTextMax];
  };

  std::string_view remote_name() const { return {remote, remote_length}; }
};

// The remote's word in a record's field, read within the field, without the
// blank that the library keeps after it.
std::string_view RemoteWord(const SessionRecord &record);

// The remote's word as UTF-8 text, its bytes from 128 up read by the
// charset.
std::string RemoteText(std::string_view word, Charset charset);

// The session a record holds, its start taken as the library gave it, its
// remote read by the charset.
Session SessionOf(const SessionRecord &record,
                  Charset charset = kDefaultCharset);

// The text (UTF-8) as a session's remote; a longer one is cut to
// kRemoteTextMax bytes, before a character.
void SetRemote(std::string_view text, Session *session);

}  // namespace kyv_lister

#endif
