// The history's file held at its path for SQLite, and the journal beside
// it judged before SQLite rolls it back.
#include <string>

#include "lister/history/history.h"
#include "lister/history/journal.h"
#include "lister/history/sqlite_history.h"
#include "lister/platform/file_system.h"

namespace kyv_lister::sqlite_history {

namespace {

// How often a journal is looked at that another run's commit removed as it
// was read.
constexpr int kJournalLooks = 3;

}  // namespace

// Opens the database file itself, as it is at the path, for SQLite to
// take over: never through a symbolic link, and only a regular file. A
// run that adds makes it when it is missing (and no journal is in the
// way).
HistoryStatus SqliteHistory::HoldDatabase(HistoryMode mode,
                                          std::string *error) {
  std::string reason;
  // A read alone beside a journal holds the file to be written where it
  // may, for a rollback: closing another handle of it later would drop
  // the locks SQLite then holds through it.
  const bool journal_there =
      LookUpPath(path_ + "-journal", &reason).kind != FileKind::kMissing;
  HoldResult held = HoldResult::kFailed;
  if (mode == HistoryMode::kAdd || journal_there) {
    held = HoldFile(path_, HoldMode::kReadWrite, &database_, &reason);
    writable_ = held == HoldResult::kHeld;
  }
  if (mode == HistoryMode::kRead && !writable_) {
    held = HoldFile(path_, HoldMode::kRead, &database_, &reason);
  }
  if (held == HoldResult::kMissing && mode == HistoryMode::kAdd) {
    const std::string journal = path_ + "-journal";
    HeldFile probe;
    const HoldResult there =
        HoldFile(journal, HoldMode::kRead, &probe, &reason);
    ReleaseHeld(&probe);
    if (there == HoldResult::kNameTooLong) return JournalNameTooLong(error);
    if (there != HoldResult::kMissing) {
      *error = "cannot create " + path_ + ": " + journal +
               " is in the way (remove it)";
      return HistoryStatus::kFailed;
    }
    held = HoldFile(path_, HoldMode::kCreate, &database_, &reason);
    created_ = held == HoldResult::kHeld;
    created_facts_ = database_.facts;
    if (held == HoldResult::kExists) {  // made by another run just now
      held = HoldFile(path_, HoldMode::kReadWrite, &database_, &reason);
    }
    if (held == HoldResult::kMissing) {
      *error = "cannot create " + path_ + ": its folder does not exist";
      return HistoryStatus::kFailed;
    }
  }
  switch (held) {
    case HoldResult::kHeld:
      return HistoryStatus::kOpened;
    case HoldResult::kMissing:
      *error = "cannot find the database " + path_;
      break;
    case HoldResult::kLink:
      *error = path_ +
               " is a symbolic link: a history is used at its own path "
               "only, where its journal is";
      break;
    case HoldResult::kNotRegular:
      *error = path_ + (database_.facts.kind == FileKind::kDirectory
                            ? " is a directory, not a database"
                            : " is not a regular file (a FIFO or a "
                              "device), not a database");
      break;
    case HoldResult::kNameTooLong:
      *error = "cannot open " + path_ + ": its name is too long";
      break;
    case HoldResult::kExists:
    case HoldResult::kFailed:
      *error = "cannot open " + path_ + ": " + reason;
      break;
  }
  return HistoryStatus::kFailed;
}

HistoryStatus SqliteHistory::JournalNameTooLong(std::string *error) const {
  *error = "cannot write to " + path_ + ": the name of its journal, " + path_ +
           "-journal, is too long";
  return HistoryStatus::kFailed;
}

// A hot journal beside the history is rolled back into it as it is
// opened, when it is the history's own (see journal.h): that undoes the
// batch of a run that was killed. Any other is refused, and both files
// left as they are. A read alone rolls it back where it may write the
// file and its folder.
HistoryStatus SqliteHistory::CheckJournal(HistoryMode mode,
                                          std::string *error) {
  const std::string journal = path_ + "-journal";
  JournalVerdict verdict;
  // A journal judged foreign by its pages that is gone from its name then
  // was another run's, read as that run committed: look again.
  for (int look = 0; look < kJournalLooks; ++look) {
    FileFacts judged;
    if (const HistoryStatus status =
            JudgeJournalThere(mode, &verdict, &judged, error);
        status != HistoryStatus::kOpened) {
      return status;
    }
    std::string reason;
    const FileFacts now = LookUpPath(journal, &reason);
    if (verdict.finding != JournalFinding::kForeign ||
        judged.kind != FileKind::kRegular ||
        (now.kind == FileKind::kRegular && SameFile(now, judged))) {
      break;
    }
    verdict = JournalVerdict{};
  }
  if (verdict.finding == JournalFinding::kForeign) {
    *error = journal + " is not this history's journal: " + verdict.why +
             "; both are left as they are (if " + path_ +
             " was restored from a backup, remove " + journal + ")";
    return HistoryStatus::kForeignJournal;
  }
  // Another program's database is not rolled back either: not a byte of
  // it is changed.
  if (verdict.finding == JournalFinding::kOwn && !marked_) {
    *error = path_ +
             " is not a history (its header is not this lister's), and "
             "the transaction a killed program left in " +
             journal +
             " is not this lister's to roll back; both are left "
             "as they are";
    return HistoryStatus::kNotAHistory;
  }
  if (verdict.finding == JournalFinding::kOwn && mode == HistoryMode::kRead) {
    return HoldForRollback(error);
  }
  return HistoryStatus::kOpened;
}

// What is at the journal's name now; *judged is the file whose pages
// were read.
HistoryStatus SqliteHistory::JudgeJournalThere(HistoryMode mode,
                                               JournalVerdict *verdict,
                                               FileFacts *judged,
                                               std::string *error) {
  const std::string journal = path_ + "-journal";
  HeldFile held;
  std::string reason;
  const HoldResult result = HoldFile(journal, HoldMode::kRead, &held, &reason);
  *verdict = JournalVerdict{};
  if (result == HoldResult::kMissing) return HistoryStatus::kOpened;
  if (result == HoldResult::kNameTooLong) {
    // No journal can be there; a run that adds could make none.
    return mode == HistoryMode::kRead ? HistoryStatus::kOpened
                                      : JournalNameTooLong(error);
  }
  if (result == HoldResult::kFailed) {
    *error = "cannot read " + journal + ": " + reason;
    return HistoryStatus::kFailed;
  }
  if (result == HoldResult::kLink) {
    *verdict = {JournalFinding::kForeign, "it is a symbolic link"};
  } else if (result != HoldResult::kHeld) {
    *verdict = {JournalFinding::kForeign, "it is not a regular file"};
  } else if (held.facts.owner != database_.facts.owner) {
    *verdict = {JournalFinding::kForeign, "it is another owner's"};
  } else if (!JudgeHeldJournal(held, verdict)) {
    ReleaseHeld(&held);
    *error = "cannot read " + journal;
    return HistoryStatus::kFailed;
  } else {
    *judged = held.facts;
  }
  ReleaseHeld(&held);
  return HistoryStatus::kOpened;
}

bool SqliteHistory::JudgeHeldJournal(const HeldFile &journal,
                                     JournalVerdict *verdict) {
  unsigned char header[100] = {};
  std::size_t got = 0;
  if (!ReadHeld(database_, 0, reinterpret_cast<char *>(header), sizeof header,
                &got)) {
    return false;
  }
  marked_ = Big32(header + 68) == uint32_t(kApplicationId);
  return JudgeJournal(
      [&journal](uint64_t offset, char *buffer, std::size_t size,
                 std::size_t *count) {
        return ReadHeld(journal, offset, buffer, size, count);
      },
      journal.facts.size, header, database_.facts.size, verdict);
}

// A read alone that rolls back: the rollback writes the file, and removes
// the journal from its folder.
HistoryStatus SqliteHistory::HoldForRollback(std::string *error) {
  const std::string journal = path_ + "-journal";
  HeldFile journal_writable;
  std::string reason;
  const bool may = writable_ && FolderWritable(path_) &&
                   HoldFile(journal, HoldMode::kReadWrite, &journal_writable,
                            &reason) == HoldResult::kHeld;
  ReleaseHeld(&journal_writable);
  if (!may) {
    *error = path_ + " holds a transaction that a killed run left in " +
             journal +
             ", which only a run that may write both and their folder can "
             "roll back; this one may not";
    return HistoryStatus::kFailed;
  }
  rolls_back_ = true;
  return HistoryStatus::kOpened;
}

}  // namespace kyv_lister::sqlite_history
