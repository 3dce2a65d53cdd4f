// The zone set-up on any "TZ" text: stays inside the text, and a text that
// does not start with three letters and an hour leaves the system's zone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "logreading/zone.h"

namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  std::unique_ptr<char[]> tz(new char[size + 1]);
  if (size != 0) std::memcpy(tz.get(), data, size);
  tz[size] = '\0';

  const kyv::SystemZone system{-60, 0, -60};
  const kyv::ZoneState zone = kyv::ZoneFromSettings(tz.get(), system);
  const bool looks_like_hours = std::strlen(tz.get()) >= 4 && IsLetter(tz[0]) &&
                                IsLetter(tz[1]) && IsLetter(tz[2]);
  if (!looks_like_hours && (zone.zone_offset != -3600 || !zone.daylight_flag)) {
    std::abort();
  }
  return 0;
}
