// A small host run by zone_environment_test in an environment of the test's
// choosing. It loads the library from beside itself, asks it for the time of
// a few stamps, and writes to the file named by its argument:
//
//   today YEAR MONTH            GetLocalTime (or localtime) in this process
//   system SECONDS_WEST 0|1     the system's zone, read here directly
//   stamp MONTH LOGTIME         GetDateTime of "15.MM 12:00:00 probe"
//
// Exit code 0 when the file was written.
#include <cstdio>
#include <string>

#include "host/plugin_host.h"
#include "probe_os.h"

namespace {

constexpr int kAttempts = 3;

std::string Stamp(int month) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "15.%02d 12:00:00 probe", month);
  return stamp;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  kyv_host::PluginApi plugin;
  std::string error;
  const std::string path =
      kyv_host::ExecutableDir() + kyv_host::PluginFileName();
  if (!kyv_host::LoadPlugin(path, &plugin, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 3;
  }
  // Today is read on both sides of the library's calls, so that a month
  // turning meanwhile cannot pass unnoticed.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const kyv_probe::LocalDate today = kyv_probe::ReadLocalDate();
    const kyv_probe::SystemZone zone = kyv_probe::ReadSystemZone();
    std::string report = "today " + std::to_string(today.year) + ' ' +
                         std::to_string(today.month) + "\nsystem " +
                         std::to_string(zone.seconds_west) + ' ' +
                         (zone.daylight ? "1" : "0") + '\n';
    // January and December on both sides of the year; July for daylight
    // time; this month and the next around the year's boundary.
    const int months[] = {1, 7, 12, today.month, today.month + 1};
    for (int month : months) {
      if (month > 12) continue;
      const std::string stamp = Stamp(month);
      report += "stamp " + std::to_string(month) + ' ' +
                std::to_string(plugin.GetDateTime(stamp.c_str())) + '\n';
    }
    if (!(kyv_probe::ReadLocalDate() == today)) continue;
    std::FILE *out = std::fopen(argv[1], "w");
    if (out == nullptr) return 4;
    const bool written =
        std::fputs(report.c_str(), out) >= 0 && std::fclose(out) == 0;
    return written ? 0 : 4;
  }
  return 5;
}
