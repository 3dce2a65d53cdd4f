#include "lister/history/journal.h"

#include <cstring>
#include <vector>

namespace kyv_lister {
namespace {

constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9,
                                            0x20, 0xa1, 0x63, 0xd7};
constexpr unsigned char kDatabaseMagic[16] = "SQLite format 3";
// A journal's header: magic, page count, checksum seed, the database's
// size in pages, the sector size and the page size.
constexpr std::size_t kHeaderSize = 28;
// In the database's first page: the page size, the commit counter, the
// application id.
constexpr std::size_t kPageSizeAt = 16;
constexpr std::size_t kCounterAt = 24;
constexpr std::size_t kApplicationIdAt = 68;
// nRec of a journal written without syncs: its pages run to its end.
constexpr uint32_t kPagesToTheEnd = 0xffffffffu;

uint32_t PageSizeOf(const unsigned char *first_page) {
  const uint32_t size =
      uint32_t(first_page[kPageSizeAt]) << 8 | first_page[kPageSizeAt + 1];
  return size == 1 ? 65536 : size;
}

bool PowerOfTwoIn(uint32_t value, uint32_t low, uint32_t high) {
  return value >= low && value <= high && (value & (value - 1)) == 0;
}

bool Foreign(std::string why, JournalVerdict *verdict) {
  verdict->finding = JournalFinding::kForeign;
  verdict->why = std::move(why);
  return true;
}

// What a replay writes: the count of pages it puts back, and the first
// page's first 100 bytes when it is among them.
struct Replay {
  uint64_t pages = 0;
  bool has_first_page = false;
  unsigned char first_page[100] = {};
};

// Walks the journal's headers and pages as SQLite's replay does.
bool ReadReplay(const ReadBytes &journal, uint64_t size, uint32_t sector,
                uint32_t page_size, uint32_t original_pages, Replay *replay) {
  // The page that holds the lock bytes is never written.
  const uint32_t lock_page = 0x40000000u / page_size + 1;
  std::vector<char> record(std::size_t(page_size) + 8);
  const auto *bytes = reinterpret_cast<const unsigned char *>(record.data());
  uint64_t at = 0;
  for (bool first = true;; first = false) {
    unsigned char header[kHeaderSize];
    std::size_t got = 0;
    if (at + sector > size) return true;
    if (!journal(at, reinterpret_cast<char *>(header), sizeof header, &got)) {
      return false;
    }
    if (got < sizeof header ||
        std::memcmp(header, kJournalMagic, sizeof kJournalMagic) != 0) {
      return true;
    }
    uint32_t pages = Big32(header + 8);
    const uint32_t seed = Big32(header + 12);
    at += sector;
    if (first && pages == kPagesToTheEnd) {
      pages = uint32_t((size - at) / record.size());
    }
    for (uint32_t i = 0; i < pages; ++i) {
      if (!journal(at, record.data(), record.size(), &got)) return false;
      if (got < record.size()) return true;  // cut short: the replay ends
      const uint32_t number = Big32(bytes);
      uint32_t sum = seed;
      for (uint32_t k = page_size - 200; k > 0 && k < page_size; k -= 200) {
        sum += bytes[4 + k];
      }
      if (number == 0 || number == lock_page ||
          sum != Big32(bytes + 4 + page_size)) {
        return true;  // the replay ends at the first page not synced whole
      }
      at += record.size();
      if (number > original_pages) continue;  // cut off, not written back
      ++replay->pages;
      if (number == 1 && !replay->has_first_page) {
        std::memcpy(replay->first_page, bytes + 4, sizeof replay->first_page);
        replay->has_first_page = true;
      }
    }
    at = (at + sector - 1) / sector * sector;
  }
}

}  // namespace

bool JudgeJournal(const ReadBytes &journal, uint64_t journal_size,
                  const unsigned char (&database_header)[100],
                  uint64_t database_size, JournalVerdict *verdict) {
  *verdict = JournalVerdict{};
  unsigned char header[kHeaderSize] = {};
  std::size_t got = 0;
  if (!journal(0, reinterpret_cast<char *>(header), sizeof header, &got)) {
    return false;
  }
  // SQLite replays no journal that starts with a zero, nor one beside an
  // empty file (which it removes).
  if (got == 0 || header[0] == 0 || database_size == 0) return true;
  if (got < sizeof header ||
      std::memcmp(header, kJournalMagic, sizeof kJournalMagic) != 0) {
    return Foreign("it is not an SQLite rollback journal", verdict);
  }
  const uint32_t original_pages = Big32(header + 16);
  const uint32_t sector = Big32(header + 20);
  const uint32_t page_size = Big32(header + 24);
  if (!PowerOfTwoIn(page_size, 512, 65536) ||
      !PowerOfTwoIn(sector, 32, 65536)) {
    return Foreign("its header gives no page and sector size", verdict);
  }
  if (std::memcmp(database_header, kDatabaseMagic, sizeof kDatabaseMagic) !=
      0) {
    return Foreign("the history beside it is no SQLite database", verdict);
  }
  if (PageSizeOf(database_header) != page_size) {
    return Foreign("its pages are of " + std::to_string(page_size) +
                       " bytes, the history's of " +
                       std::to_string(PageSizeOf(database_header)),
                   verdict);
  }
  Replay replay;
  if (!ReadReplay(journal, journal_size, sector, page_size, original_pages,
                  &replay)) {
    return false;
  }
  const uint64_t pages = (database_size + page_size - 1) / page_size;
  const uint32_t counter = Big32(database_header + kCounterAt);
  const std::string cut = "its replay would cut the history from " +
                          std::to_string(pages) + " pages to " +
                          std::to_string(original_pages);
  verdict->finding = JournalFinding::kOwn;
  if (replay.pages == 0) {
    // The replay only cuts the file to its size before the transaction:
    // nothing, or a history's first transaction.
    if (pages == original_pages || (original_pages == 0 && counter <= 1)) {
      return true;
    }
    return Foreign(cut, verdict);
  }
  if (!replay.has_first_page) {
    return Foreign("it holds no copy of the history's first page", verdict);
  }
  const unsigned char *saved = replay.first_page;
  if (std::memcmp(saved, kDatabaseMagic, sizeof kDatabaseMagic) != 0 ||
      PageSizeOf(saved) != page_size ||
      std::memcmp(saved + kApplicationIdAt, database_header + kApplicationIdAt,
                  4) != 0) {
    return Foreign("its copy of the first page is of another database",
                   verdict);
  }
  const uint32_t before = Big32(saved + kCounterAt);
  if (counter != before && counter != uint32_t(before + 1)) {
    return Foreign(
        "it was left by a transaction after commit " + std::to_string(before) +
            ", and the history is at commit " + std::to_string(counter),
        verdict);
  }
  if (pages < original_pages) {
    return Foreign("the history is shorter than the file it was made for",
                   verdict);
  }
  return true;
}

}  // namespace kyv_lister
