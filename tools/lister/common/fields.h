// The fields of a listed session, in their order: the CSV's header, the
// JSON objects' keys, the history's columns and the manual's table all come
// from this list.
#ifndef KYV_TOOLS_LISTER_COMMON_FIELDS_H
#define KYV_TOOLS_LISTER_COMMON_FIELDS_H

#include <cstddef>
#include <string>

namespace kyv_lister {

struct SessionField {
  const char *name;
  const char *sql_type;  // the history column's type
  const char *meaning;   // for the manual
};

inline constexpr SessionField kSessionFields[] = {
    {"start", "TEXT",
     "the start, `YYYY-MM-DDTHH:MM:SSZ` (with `--local`, the stamp's own "
     "time and the offset the library applied); empty in CSV and `null` in "
     "JSON when the record has no "
     "start time"},
    {"duration", "INTEGER", "seconds from the start line to the end line"},
    {"direction", "TEXT", "`in` (answered) or `out` (dialled)"},
    {"speed", "INTEGER", "the number after `CONNECT `"},
    {"remote", "TEXT", "the first word of the remote's line"},
    {"end_first", "INTEGER", "the number right after `End EMSI session:`"},
    {"end_second", "INTEGER", "the number after the end line's `/`"},
};
inline constexpr std::size_t kSessionFieldCount =
    sizeof kSessionFields / sizeof kSessionFields[0];

// The history's table holds the listed fields after a column of its own:
// the start as its line stamps it, on the log's own clock. The key is that
// column and every listed field but the UTC start, which depends on the
// zone of the run that listed the session: the same session imported under
// another zone is then already there.
inline constexpr SessionField kStampField = {
    "stamp", "TEXT",
    "the start as its line stamps it, `YYYY-MM-DDTHH:MM:SS` on the log's own "
    "clock (no zone); empty when the log gave no time"};
inline constexpr std::size_t kHistoryUnkeyedField = 0;  // start

// The names joined by separator: "start,duration,...".
inline std::string JoinFieldNames(const char *separator) {
  std::string names;
  for (std::size_t i = 0; i < kSessionFieldCount; ++i) {
    if (i != 0) names += separator;
    names += kSessionFields[i].name;
  }
  return names;
}

}  // namespace kyv_lister

#endif
