// The zone fixed at load and today's date, seen from a host process: the
// zone probe loads the library in an environment with "TZ" set or not, and
// its stamps must come out in that zone, in the year that the process's own
// local date gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "host/plugin_host.h"
#include "logreading/timestamps.h"

namespace {

struct StampReport {
  int month;
  LogTime time;
};

struct ProbeReport {
  kyv::Today today;
  kyv::ZoneState system;
  std::vector<StampReport> stamps;
};

std::optional<ProbeReport> ReadReport(const std::string &path) {
  std::ifstream in(path);
  ProbeReport report;
  std::string word;
  int daylight = 0;
  if (!(in >> word) || word != "today" ||
      !(in >> report.today.year >> report.today.month) || !(in >> word) ||
      word != "system" || !(in >> report.system.zone_offset >> daylight)) {
    return std::nullopt;
  }
  report.system.daylight_flag = daylight != 0;
  StampReport stamp;
  while (in >> word && word == "stamp" && in >> stamp.month >> stamp.time) {
    report.stamps.push_back(stamp);
  }
  return report;
}

TEST(ZoneAtLoad, FromTzOrTheSystemWithTheYearFromTheLocalDate) {
  const struct {
    const char *name;
    const char *tz;                      // null: not set
    std::optional<kyv::ZoneState> zone;  // nullopt: the system's
  } cases[] = {
      {"TZ not set: the system's zone", nullptr, std::nullopt},
      // The C library would read 5:30 here; only the hours count.
      {"TZ with hours and daylight letters", "ABC5:30DEF",
       kyv::ZoneState{5 * 3600, true}},
      {"TZ that is a zone name: the system's zone", "America/New_York",
       std::nullopt},
      // The system's zone is India's (Wine's comes from the test's own TZ):
      // Windows reports a DaylightBias for it, yet it has no daylight time.
      {"zone without daylight time", "Asia/Kolkata",
       kyv::ZoneState{-(5 * 3600 + 30 * 60), false}},
  };
  const std::string dir = kyv_host::ExecutableDir();
  const std::string probe = dir + KYV_ZONE_PROBE;
  int index = 0;
  for (const auto &c : cases) {
    const std::string output =
        dir + "zone_probe_" + std::to_string(index++) + ".txt";
    std::remove(output.c_str());
    ASSERT_EQ(kyv_test::RunWithZoneVariable(probe, output, c.tz), 0)
        << c.name << ": " << probe;
    const std::optional<ProbeReport> report = ReadReport(output);
    std::remove(output.c_str());
    ASSERT_TRUE(report.has_value()) << c.name;
    const kyv::ZoneState zone = c.zone.value_or(report->system);
    const kyv::Today today = report->today;
    EXPECT_GE(report->stamps.size(), 4u) << c.name;
    for (const StampReport &s : report->stamps) {
      const int32_t year = s.month > today.month ? today.year - 1 : today.year;
      EXPECT_EQ(s.time, kyv::ToLogTime(year, static_cast<int8_t>(s.month), 15,
                                       12, 0, 0, zone))
          << c.name << ": month " << s.month << ", today " << today.year << '-'
          << today.month << ", zone " << zone.zone_offset << ' '
          << zone.daylight_flag;
    }
  }
}

}  // namespace
