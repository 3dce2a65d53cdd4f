// The six exports. Each refuses a null argument through its result and hands
// the work to the portable core; nothing is thrown across the boundary.
#include "Kyv_Quenrix.h"
#include "discovery/discovery.h"
#include "logreading/find_session.h"
#include "logreading/log_line.h"
#include "logreading/timestamps.h"

namespace {

constexpr char kPluginName[] = "Quenrix";
constexpr char kPluginDescription[] = "Plugin for Quenrix";
constexpr uint32_t kInfo1 = 0x0101;
constexpr uint32_t kInfo2 = 1;

}  // namespace

extern "C" {

int32_t KYV_CALL GetPluginInfo(PluginInfo *info) {
  if (info == nullptr || info->Size < sizeof(PluginInfo)) return 0;
  info->Info1 = kInfo1;
  info->Info2 = kInfo2;
  info->Name = kPluginName;
  info->Description = kPluginDescription;
  return 1;
}

void KYV_CALL AutoSearch(InstallationRecord *records) {
  if (records != nullptr) kyv::FindInstallation(records);
}

int32_t KYV_CALL EnableLog(const InstallationRecord *record) {
  return record != nullptr ? kyv::SwitchLogOn(*record) : 0;
}

int32_t KYV_CALL TestBlock(const char *text) {
  return text != nullptr ? kyv::TestLogBlock(text) : 0;
}

LogTime KYV_CALL GetDateTime(const char *position) {
  return position != nullptr ? kyv::GetDateTimeUnbounded(position) : 0;
}

const char *KYV_CALL GetItem(const char *text, SessionRecord *record) {
  if (text == nullptr || record == nullptr) return nullptr;
  return kyv::FindSession(text, record);
}

}  // extern "C"
