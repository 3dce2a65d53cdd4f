/* Kyv_Quenrix: plug-in that reads the log of the Quenrix dial-up mail program.
 *
 * Conventions for the host:
 * - The host owns every record and every text. The plug-in only fills fields
 *   of records the host laid out, and reads texts in place without changing
 *   them.
 * - Texts are 8-bit characters ended by a NUL; log lines end with a line feed.
 * - Pointers returned by GetItem point into the text the host passed in;
 *   pointers written by GetPluginInfo point to constants of the library that
 *   stay valid while it is loaded.
 * - GetDateTime is given a position but no start of text, so it relies on the
 *   host: the position must be the first character of a stamped line, or a
 *   line feed must stand at or before it in the same text (see below).
 * - Failures show only in results: 0, a null pointer, or Found == 0.
 * - No state is kept between calls; calls may come from any thread.
 */
#ifndef KYV_QUENRIX_H
#define KYV_QUENRIX_H

#include <stdint.h>

/* The platform's standard calling convention for system interfaces: stdcall
 * on 32-bit Windows (arguments removed by the callee), the default elsewhere.
 */
#if defined(_WIN32) && !defined(_WIN64)
#define KYV_CALL __stdcall
#else
#define KYV_CALL
#endif

/* On Windows the export table comes from the .def file; elsewhere the six
 * exports are the only symbols with default visibility. */
#if defined(_WIN32)
#define KYV_EXPORT
#else
#define KYV_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Seconds since 1970-01-01 00:00:00 UTC; 0 means no time was found. */
typedef int32_t LogTime;

/* Identity record, 20 bytes on a 32-bit host. On a 64-bit build the two
 * pointers are 8 bytes wide and the record is 32 bytes: GetPluginInfo then
 * requires Size >= sizeof(PluginInfo), so it never writes beyond what the
 * host said it has. */
typedef struct PluginInfo {
  uint32_t Size;           /* written by the host: the room it gave */
  uint32_t Info1;          /* 257 */
  uint32_t Info2;          /* 1 */
  const char *Name;        /* "Quenrix" */
  const char *Description; /* "Plugin for Quenrix" */
} PluginInfo;

/* One installation, 3056 bytes; entries follow each other without gaps. */
typedef struct InstallationRecord {
  int32_t Found;         /* 1 = describes an installation, 0 = end of list */
  char Name[1000];       /* "Quenrix" */
  char LogPath[1024];    /* the mail program's log file */
  char ConfigPath[1024]; /* the mail program's configuration file */
  int32_t LogEnabled;    /* non-zero when the configuration names a log */
} InstallationRecord;

/* One session, 124 bytes. Note the order of the end numbers: the one after
 * the slash comes first. */
typedef struct SessionRecord {
  LogTime StartTime;
  int32_t Duration;        /* seconds from StartTime to the end line */
  int32_t EndSecondNumber; /* the number after the "/" of the end line */
  int32_t EndFirstNumber;  /* the number right after "End EMSI session:" */
  char Remote[100];        /* first word of the remote's line, its blank kept */
  char Direction;          /* 'I' incoming, 'O' dialled */
  uint8_t Unused[3];       /* never written: left as the host had them */
  int32_t ConnectSpeed;    /* the number after "CONNECT " */
} SessionRecord;

/* Fills Info1, Info2, Name and Description and returns 1, or returns 0 and
 * writes nothing when info->Size is smaller than the record. Bytes beyond the
 * record are never touched, whatever Size says. */
KYV_EXPORT int32_t KYV_CALL GetPluginInfo(PluginInfo *info);

/* Finds the mail program's installation. records must have room for two
 * entries: at most the first is filled and the second gets Found = 0. When
 * nothing is found only records[0].Found is written, with 0. */
KYV_EXPORT void KYV_CALL AutoSearch(InstallationRecord *records);

/* Writes record->LogPath as the log file into record->ConfigPath, for a
 * record that AutoSearch filled. Returns 1 when written, 0 otherwise; the
 * record is not changed. */
KYV_EXPORT int32_t KYV_CALL EnableLog(const InstallationRecord *record);

/* Returns 1 when some complete line of text (one ended by a line feed with
 * more text after it) begins with a log line stamp, 0 otherwise. */
KYV_EXPORT int32_t KYV_CALL TestBlock(const char *text);

/* Returns the time of the stamped line that holds position, or 0 when that
 * line has no stamp.
 * REQUIRES: position is the first character of a stamped line, or a line
 * feed stands at or before position in the same text. The function walks
 * back to that line feed and cannot know where the text begins.
 * Only the one line is tried: a position on a line feed belongs to the line
 * after it, and a position on an unstamped line gives 0 even when the line
 * before it is stamped. */
KYV_EXPORT LogTime KYV_CALL GetDateTime(const char *position);

/* Finds the first complete session in text, fills record and returns the
 * position just after "End EMSI session:" on its end line; a call on the
 * text from there finds the next session. Returns null, with the record
 * untouched, when there is none. */
KYV_EXPORT const char *KYV_CALL GetItem(const char *text,
                                        SessionRecord *record);

#ifdef __cplusplus
} /* extern "C" */
#endif

#if defined(__cplusplus)
/* The host lays the records out with these offsets. PluginInfo holds
 * pointers, so its layout is fixed on 32-bit builds only. */
#include <cstddef>
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(PluginInfo) == 20, "PluginInfo is 20 bytes");
static_assert(offsetof(PluginInfo, Info1) == 4, "Info1 at 4");
static_assert(offsetof(PluginInfo, Info2) == 8, "Info2 at 8");
static_assert(offsetof(PluginInfo, Name) == 12, "Name at 12");
static_assert(offsetof(PluginInfo, Description) == 16, "Description at 16");
#endif
static_assert(sizeof(InstallationRecord) == 3056, "record is 3056 bytes");
static_assert(offsetof(InstallationRecord, Name) == 4, "Name at 4");
static_assert(offsetof(InstallationRecord, LogPath) == 1004, "LogPath at 1004");
static_assert(offsetof(InstallationRecord, ConfigPath) == 2028,
              "ConfigPath at 2028");
static_assert(offsetof(InstallationRecord, LogEnabled) == 3052,
              "LogEnabled at 3052");
static_assert(sizeof(SessionRecord) == 124, "SessionRecord is 124 bytes");
static_assert(offsetof(SessionRecord, Duration) == 4, "Duration at 4");
static_assert(offsetof(SessionRecord, EndSecondNumber) == 8,
              "EndSecondNumber at 8");
static_assert(offsetof(SessionRecord, EndFirstNumber) == 12,
              "EndFirstNumber at 12");
static_assert(offsetof(SessionRecord, Remote) == 16, "Remote at 16");
static_assert(offsetof(SessionRecord, Direction) == 116, "Direction at 116");
static_assert(offsetof(SessionRecord, Unused) == 117, "Unused at 117");
static_assert(offsetof(SessionRecord, ConnectSpeed) == 120,
              "ConnectSpeed at 120");
#endif

#endif /* KYV_QUENRIX_H */
