// Log reading on any text: TestBlock, a host-style walk with GetItem from
// each returned position, compared with the reference at every call, and
// GetDateTime wherever its precondition holds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "logreading/clock_platform.h"
#include "logreading/find_session.h"
#include "logreading/loaded_zone.h"
#include "logreading/log_line.h"
#include "logreading/reference_sessions.h"
#include "logreading/scan_variants.h"
#include "logreading/timestamps.h"
#include "support/prefilled.h"

namespace {

constexpr char kEndMarker[] = "End EMSI session:";
constexpr std::size_t kEndMarkerLength = sizeof kEndMarker - 1;
// GetDateTime is tried at this many positions at most, to keep runs fast.
constexpr std::size_t kTimePositions = 4096;

void Check(bool ok) {
  if (!ok) std::abort();
}

// The returned position stands just after the end marker, at the message
// column of a line that begins after a line feed (the stamp itself is not
// judged, so it may even hold a line feed).
bool IsAfterEndMarker(const char *text, const char *position) {
  const std::size_t lead = kyv::kStampLength + kEndMarkerLength;
  if (std::size_t(position - text) <= lead) return false;
  const char *line = position - lead;
  if (line[-1] != '\n') return false;
  return std::memcmp(position - kEndMarkerLength, kEndMarker,
                     kEndMarkerLength) == 0;
}

// The search of every variant that can run here and the reference agree on
// the result and on every byte of records prefilled alike.
void CompareWithReference(const char *from) {
  SessionRecord reference = kyv_test::Prefilled<SessionRecord>();
  const char *expected = kyv_reference::GetItem(
      from, &reference, kyv::ReadToday(), kyv::LoadedZone());
  for (const kyv::ScanVariant &variant : kyv::RunnableVariants()) {
    SessionRecord tuned = kyv_test::Prefilled<SessionRecord>();
    const char *found =
        variant.find_session(from, &tuned, kyv::ReadToday, kyv::LoadedZone());
    Check(found == expected);
    Check(std::memcmp(&tuned, &reference, sizeof tuned) == 0);
  }
}

void WalkSessions(const char *text, const char *end) {
  const char *position = text;
  for (;;) {
    CompareWithReference(position);
    SessionRecord record = kyv_test::Prefilled<SessionRecord>();
    const char *found = kyv::FindSession(position, &record);
    if (found == nullptr) {
      Check(kyv_test::Untouched(&record, sizeof record));
      return;
    }
    Check(found > position && found <= end);
    Check(IsAfterEndMarker(position, found));
    Check(std::memchr(record.Remote, '\0', sizeof record.Remote) != nullptr);
    Check(kyv_test::Untouched(record.Unused, sizeof record.Unused));
    Check(record.Direction == 'I' || record.Direction == 'O');
    position = found;
  }
}

void TryTimes(const char *text, const char *end) {
  const char *first_line_feed = std::strchr(text, '\n');
  const kyv::Today today = kyv::ReadToday();
  std::size_t tried = 0;
  for (const char *p = text; p <= end && tried < kTimePositions; ++p, ++tried) {
    const LogTime bounded = kyv::GetDateTime(p, text, today, kyv::LoadedZone());
    // Past the first line feed the export's precondition holds.
    if (first_line_feed != nullptr && p >= first_line_feed) {
      Check(kyv::GetDateTimeUnbounded(p) == bounded);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  // Exactly the input and its terminator, so a read past it is caught.
  std::unique_ptr<char[]> buffer(new char[size + 1]);
  if (size != 0) std::memcpy(buffer.get(), data, size);
  buffer[size] = '\0';
  const char *text = buffer.get();
  const char *end = text + std::strlen(text);

  const int32_t block = kyv::TestLogBlock(text);
  Check(block == 0 || block == 1);
  WalkSessions(text, end);
  // A search begun anywhere, as a host may begin it.
  for (const char *p = text + 1; p <= end && p - text < 64; ++p) {
    CompareWithReference(p);
  }
  TryTimes(text, end);
  return 0;
}
