// Whether a rollback journal beside a history is the history's own: one
// that a transaction on the file as it is now left, so that SQLite's replay
// of it gives the file back as it was before that transaction. SQLite
// itself replays whatever journal has the database's name with "-journal";
// beside a history restored from a backup that would write another state's
// pages into it.
//
// The journal is read as SQLite replays it: its headers, and the pages each
// counts (up to the first with a wrong checksum). It is the history's when
// the replay changes nothing; when it holds the history's first page as it
// was before the transaction, with the commit counter SQLite raises on each
// commit one below the file's (the killed commit wrote the first page
// already) or equal to it (it did not), and the history is no shorter than
// the file the journal was made for; or when it is of the history's first
// transaction (on a file of no pages) and the file has no later commit.
// A copy of another history with as many commits is not told apart.
#ifndef KYV_TOOLS_LISTER_HISTORY_JOURNAL_H
#define KYV_TOOLS_LISTER_HISTORY_JOURNAL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kyv_lister {

// A big-endian 32-bit number of an SQLite file's header or a journal's.
inline std::uint32_t Big32(const unsigned char *p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
         std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

enum class JournalFinding {
  kNotHot,   // SQLite replays nothing (empty, or beside an empty file)
  kOwn,      // the history's own: a replay gives back the history before
  kForeign,  // a replay would write another file's pages
};

struct JournalVerdict {
  JournalFinding finding = JournalFinding::kNotHot;
  std::string why;  // for kForeign, a few words
};

// Reads up to size bytes from offset into buffer; false on an error.
using ReadBytes = std::function<bool(std::uint64_t offset, char *buffer,
                                     std::size_t size, std::size_t *count)>;

// Judges the journal (journal_size bytes, read through journal) beside a
// database of database_size bytes whose first 100 bytes are
// database_header (zeros past its end). False when the journal cannot be
// read.
bool JudgeJournal(const ReadBytes &journal, std::uint64_t journal_size,
                  const unsigned char (&database_header)[100],
                  std::uint64_t database_size, JournalVerdict *verdict);

}  // namespace kyv_lister

#endif
