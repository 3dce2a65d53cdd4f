// The batch of sessions to add: sorted by the table's key, those the table
// holds already found by one walk along it, the rest added.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lister/common/calendar.h"
#include "lister/common/fields.h"
#include "lister/common/formatting.h"
#include "lister/history/sqlite_history.h"

namespace kyv_lister::sqlite_history {

namespace {

// The walk along the table gives up, and the rest of the batch is added
// row by row, once it has stepped over this many rows more than the batch
// holds that are none of the batch's: the batch is spread over much of a
// history that holds other logs' sessions between.
constexpr std::size_t kRowsStepped = 4096;

// Text as the key orders it (SQLite's BINARY): byte by byte, a prefix
// first.
int CompareText(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  const int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int CompareNumbers(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// A row's key as the walk reads it; its stamp as a reading too.
struct RowKey {
  bool has_stamp = false;
  WallSeconds stamp = 0;
  std::string_view stamp_text;
  int64_t duration = 0;
  std::string_view direction;
  int64_t speed = 0;
  std::string_view remote;
  int64_t end_first = 0;
  int64_t end_second = 0;
};

std::string_view TextColumn(sqlite3_stmt *s, int column) {
  const auto *text =
      reinterpret_cast<const char *>(sqlite3_column_text(s, column));
  if (text == nullptr) return std::string_view();
  return std::string_view(text, std::size_t(sqlite3_column_bytes(s, column)));
}

// The columns of ScanKeysSql(): the stamp, then the fields but the start.
constexpr int kKeyColumns = 7;
static_assert(kSessionFieldCount == kKeyColumns && kHistoryUnkeyedField == 0 &&
                  std::string_view(kSessionFields[1].name) == "duration" &&
                  std::string_view(kSessionFields[2].name) == "direction" &&
                  std::string_view(kSessionFields[3].name) == "speed" &&
                  std::string_view(kSessionFields[4].name) == "remote" &&
                  std::string_view(kSessionFields[5].name) == "end_first" &&
                  std::string_view(kSessionFields[6].name) == "end_second",
              "the walk reads the key's columns in this order");

// The key of the walk's row; false for a row this lister would not have
// written (another type, a stamp it cannot read): no session matches it.
bool ReadRowKey(sqlite3_stmt *s, ReadingReader *reader, RowKey *row) {
  for (int column = 0; column < kKeyColumns; ++column) {
    const int type = sqlite3_column_type(s, column);
    const bool text = column == 0 || column == 2 || column == 4;
    if (type != (text ? SQLITE_TEXT : SQLITE_INTEGER)) return false;
  }
  row->stamp_text = TextColumn(s, 0);
  row->has_stamp = !row->stamp_text.empty();
  if (row->has_stamp && !reader->Read(row->stamp_text, &row->stamp)) {
    return false;
  }
  row->duration = sqlite3_column_int64(s, 1);
  row->direction = TextColumn(s, 2);
  row->speed = sqlite3_column_int64(s, 3);
  row->remote = TextColumn(s, 4);
  row->end_first = sqlite3_column_int64(s, 5);
  row->end_second = sqlite3_column_int64(s, 6);
  return true;
}

// A batch's session against a row, in the key's order; a stamp by its
// reading (the same order as its text's for years 0 to 9999; elsewhere the
// walk only misses a row, and the session is added as any other).
int CompareWithRow(const HeldSession &session, std::string_view remote,
                   const RowKey &row) {
  if (session.has_start != row.has_stamp) return session.has_start ? 1 : -1;
  int c = session.has_start
              ? CompareNumbers(session.start + session.offset, row.stamp)
              : 0;
  if (c == 0) c = CompareNumbers(session.duration, row.duration);
  if (c == 0) c = CompareText(DirectionName(session.direction), row.direction);
  if (c == 0) c = CompareNumbers(session.speed, row.speed);
  if (c == 0) c = CompareText(remote, row.remote);
  if (c == 0) c = CompareNumbers(session.end_first, row.end_first);
  if (c == 0) c = CompareNumbers(session.end_second, row.end_second);
  return c;
}

// Whether the row's stamp is, byte for byte, the one the session's row
// would have.
bool SameStampText(const HeldSession &session, const RowKey &row) {
  if (!session.has_start) return row.stamp_text.empty();
  char stamp[kReadingSize];
  const std::size_t size = WriteReading(session.start + session.offset, stamp);
  return row.stamp_text == std::string_view(stamp, size);
}

}  // namespace

HeldSession HoldSession(const Session &session, uint32_t remote_at) {
  HeldSession held;
  held.start = session.start;
  held.offset = session.offset;
  held.duration = session.duration;
  held.speed = session.speed;
  held.end_first = session.end_first;
  held.end_second = session.end_second;
  held.remote_at = remote_at;
  held.remote_length = session.remote_length;
  held.direction = session.direction;
  held.has_start = session.has_start;
  return held;
}

bool SqliteHistory::Add(const Session &session) {
  if (batch_.capacity() == 0) batch_.reserve(limits_.batch);
  batch_.push_back(HoldSession(session, uint32_t(batch_remotes_.size())));
  batch_remotes_.append(session.remote, session.remote_length);
  return batch_.size() < limits_.batch || Commit();
}

void SqliteHistory::SortBatch() {
  // Of sessions with the same key, the one of the earliest UTC start is
  // added (a session imported under two zones, say).
  const auto before = [this](const HeldSession &a, const HeldSession &b) {
    if (a.has_start != b.has_start) return b.has_start;
    if (a.has_start && a.start + a.offset != b.start + b.offset) {
      return a.start + a.offset < b.start + b.offset;
    }
    if (a.duration != b.duration) return a.duration < b.duration;
    if (const int c =
            CompareText(DirectionName(a.direction), DirectionName(b.direction));
        c != 0) {
      return c < 0;
    }
    if (a.speed != b.speed) return a.speed < b.speed;
    if (const int c = CompareText(RemoteOf(a), RemoteOf(b)); c != 0) {
      return c < 0;
    }
    if (a.end_first != b.end_first) return a.end_first < b.end_first;
    if (a.end_second != b.end_second) {
      return a.end_second < b.end_second;
    }
    return a.start < b.start;
  };
  // A log's sessions come by time: most batches are in order already.
  if (!std::is_sorted(batch_.begin(), batch_.end(), before)) {
    std::sort(batch_.begin(), batch_.end(), before);
  }
}

bool SqliteHistory::MarkThere() {
  // From the first session's stamp to the last's: a session without one
  // comes first and its stamp is "".
  char first[kReadingSize] = {};
  char last[kReadingSize] = {};
  const HeldSession &front = batch_.front();
  const HeldSession &back = batch_.back();
  const std::size_t first_size =
      front.has_start ? WriteReading(front.start + front.offset, first) : 0;
  const std::size_t last_size =
      back.has_start ? WriteReading(back.start + back.offset, last) : 0;
  sqlite3_stmt *s = scan_.get();
  sqlite3_bind_text(s, 1, first, int(first_size), SQLITE_STATIC);
  sqlite3_bind_text(s, 2, last, int(last_size), SQLITE_STATIC);
  ReadingReader reader;
  RowKey row;
  std::size_t i = 0;
  std::size_t stepped = 0;  // rows that are none of the batch's
  int rc = sqlite3_step(s);
  bool have_row = rc == SQLITE_ROW && ReadRowKey(s, &reader, &row);
  while (rc == SQLITE_ROW && i < batch_.size()) {
    HeldSession &session = batch_[i];
    const int c =
        have_row ? CompareWithRow(session, RemoteOf(session), row) : 1;
    if (c < 0) {
      ++i;  // not there
      continue;
    }
    if (c == 0 && SameStampText(session, row)) {
      // A session twice in the batch matches the same row twice.
      session.there = true;
      ++i;
      continue;
    }
    if (++stepped > batch_.size() + kRowsStepped) break;
    rc = sqlite3_step(s);
    have_row = rc == SQLITE_ROW && ReadRowKey(s, &reader, &row);
  }
  sqlite3_reset(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    Failed("cannot read", &error_);
    return false;
  }
  return true;
}

// Adds the batch in one transaction, taken at its start so that two runs
// never deadlock, and in the order of the table's key: the table's tree
// then takes the adds side by side instead of all over. The sessions the
// table holds already are found by one walk along it, not one look-up
// each; the rest go in as rows that are added unless there.
bool SqliteHistory::Commit() {
  if (batch_.empty()) return true;
  SortBatch();
  bool ok = Exec("BEGIN IMMEDIATE", "cannot write to", &error_) && MarkThere();
  // The rest a statement of many rows at a time: one statement's work
  // for them all.
  std::vector<std::size_t> missing;
  for (std::size_t i = 0; i < batch_.size(); ++i) {
    if (!batch_[i].there) missing.push_back(i);
  }
  uint64_t added = 0;
  std::size_t done = 0;
  for (; ok && missing.size() - done >= kRowsPerInsert;
       done += kRowsPerInsert) {
    ok = InsertRows(missing.data() + done, &added);
  }
  for (; ok && done < missing.size(); ++done) {
    const HeldSession &held = batch_[missing[done]];
    ok = Insert(held, RemoteOf(held), &added);
  }
  ok = ok && Exec("COMMIT", "cannot write to", &error_);
  if (ok) {
    added_ += added;
    already_there_ += batch_.size() - added;
  } else {
    Exec("ROLLBACK", "", nullptr);
    failed_ = true;
  }
  batch_.clear();
  batch_remotes_.clear();
  return ok;
}

}  // namespace kyv_lister::sqlite_history
