// The zone state from the text of "TZ" and the system's figures.
#include "logreading/zone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/test_support.h"

namespace {

// Offsets are in seconds and count west of UTC as positive: "PST8" gives 28800, "CET-1CEST" gives
// -3600.
constexpr int32_t kHour = 3600;

// Figures as Windows gives them: New York, and a zone without daylight time.
constexpr kyv::SystemZone kNewYork{300, 0, -60};
// -540 minutes is nine hours east, so -32400 seconds; the last figure of 0 leaves the flag false.
constexpr kyv::SystemZone kNoDaylight{-540, 0, 0};

struct ZoneCase {
  const char *name;
  std::optional<std::string> tz;  // nullopt: "TZ" is not set
  kyv::SystemZone system;
  int32_t offset;
  bool daylight;
};

// An unset "TZ" must reach ZoneFromSettings as null and not as "", so text stays without a value
// for nullopt. EXPECT_EQ lets the other figure and the later rows still be checked after a
// mismatch.
void Check(const ZoneCase &c) {
  std::optional<kyv_test::ExactText> text;
  if (c.tz) text.emplace(*c.tz);
  const kyv::ZoneState zone =
      kyv::ZoneFromSettings(text ? text->get() : nullptr, c.system);
  EXPECT_EQ(zone.zone_offset, c.offset) << c.name;
  EXPECT_EQ(zone.daylight_flag, c.daylight) << c.name;
}

TEST(ZoneFromSettings, TakesHoursAndDaylightLettersFromTz) {
  // Each row's system figures would give another offset or flag than the one expected, so falling
  // back to them fails the row. After the hours, the first letter found must begin three in a row:
  // ",,XYZ" passes, "D1EFG" stops at the 1. The wrapping row is 99999999 * 3600 = 359999996400,
  // which modulo 2^32 is 3517710832, or -777256464 as int32_t.
  const ZoneCase cases[] = {
      {"hours and daylight letters", "EST5EDT", kNoDaylight, 5 * kHour, true},
      {"hours alone", "PST8", kNewYork, 8 * kHour, false},
      {"east of UTC", "CET-1CEST", kNoDaylight, -kHour, true},
      {"minus three and letters", "ABC-3DEF", kNoDaylight, -3 * kHour, true},
      {"plus sign", "ABC+5", kNewYork, 5 * kHour, false},
      {"lower case letters", "abc5def", kNoDaylight, 5 * kHour, true},
      {"two digits", "ABC10", kNewYork, 10 * kHour, false},
      {"minutes play no part", "IST-5:30", kNewYork, -5 * kHour, false},
      {"letters after the minutes", "ABC5:30DEF", kNoDaylight, 5 * kHour, true},
      {"only two daylight letters", "ABC5DE", kNoDaylight, 5 * kHour, false},
      {"only the first letter is tried", "ABC5D1EFG", kNoDaylight, 5 * kHour,
       false},
      {"a blank inside the daylight name", "ABC5D EF", kNoDaylight, 5 * kHour,
       false},
      {"daylight letters after other characters", "ABC5,,XYZ", kNoDaylight,
       5 * kHour, true},
      {"more than three daylight letters", "ABC5ABCD", kNoDaylight, 5 * kHour,
       true},
      {"hours wrap in 32 bits", "ABC99999999", kNewYork, -777256464, false},
      {"the system's figures are not used", "UTC0", kNewYork, 0, false},
  };
  for (const auto &c : cases) Check(c);
}

TEST(ZoneFromSettings, LeavesTheZoneToTheSystemOtherwise) {
  // "TZ" counts only with three letters, an optional sign and then a digit; otherwise the system
  // decides both results. "ES5" names the same five hours as kNewYork, so there only the true flag
  // shows which source was used.
  const ZoneCase cases[] = {
      {"not set", std::nullopt, kNewYork, 5 * kHour, true},
      {"empty", "", kNewYork, 5 * kHour, true},
      {"three letters only", "EST", kNewYork, 5 * kHour, true},
      {"two letters", "ES5", kNewYork, 5 * kHour, true},
      {"a digit among the letters", "E1T5", kNewYork, 5 * kHour, true},
      {"a sign without a digit", "ABC-", kNewYork, 5 * kHour, true},
      {"a sign then a letter", "ABC+X5", kNewYork, 5 * kHour, true},
      {"a zone name of the tz database", "America/New_York", kNoDaylight,
       -9 * kHour, false},
      {"a colon form", ":Europe/Berlin", kNoDaylight, -9 * kHour, false},
      {"four letters", "CEST-2", kNoDaylight, -9 * kHour, false},
  };
  for (const auto &c : cases) Check(c);
}

TEST(ZoneFromSettings, SystemFiguresInMinutes) {
  // The offset is the first two figures added, times 60: (480 - 60) * 60 = 25200, seven hours. The
  // third only switches the flag on when it is not zero, whatever its sign.
  const ZoneCase cases[] = {
      {"New York", std::nullopt, kNewYork, 5 * kHour, true},
      {"no daylight bias", std::nullopt, kNoDaylight, -9 * kHour, false},
      {"the standard bias counts",
       std::nullopt,
       {480, -60, 0},
       7 * kHour,
       false},
      {"half-hour zone", std::nullopt, {-330, 0, -60}, -19800, true},
      {"any daylight bias switches the rule on",
       std::nullopt,
       {0, 0, 30},
       0,
       true},
      {"UTC", std::nullopt, {0, 0, 0}, 0, false},
  };
  for (const auto &c : cases) Check(c);
}

}  // namespace
