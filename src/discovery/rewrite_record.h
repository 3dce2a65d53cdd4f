// The record of a rewrite in place of the configuration file. Before such a
// rewrite, a whole copy of the old file and this record of the change are
// put beside it. After a crash, the record tells a file that the rewrite
// left in part, which the copy can restore, from a file that someone
// changed since, which must be kept. The record is
//
//   "kyv-rewrite 1 <old size> <old digest>\n" section NUL key NUL value NUL
//
// with the old file's size in decimal and its digest (64-bit FNV-1a) in 16
// lower-case hexadecimal digits.
#ifndef KYV_DISCOVERY_REWRITE_RECORD_H
#define KYV_DISCOVERY_REWRITE_RECORD_H

#include <cstddef>
#include <cstdint>

#include "discovery/profile.h"

namespace kyv {

struct RewriteRecord {
  std::size_t old_size;
  std::uint64_t old_digest;
  // Terminated, inside the text the record was read from.
  const char *section;
  const char *key;
  const char *value;
};

// The 64-bit FNV-1a digest of [bytes, bytes + size).
std::uint64_t DigestOf(const char *bytes, std::size_t size);

// Gives sink the record of a rewrite of the file [old, old + size) that
// sets key in section to value. False when sink refused a piece.
// REQUIRES: old not null, also when size is 0; section, key and value
// terminated.
bool WriteRewriteRecord(const char *old, std::size_t size, const char *section,
                        const char *key, const char *value, ByteSink sink);

// Reads the record [text, text + size) into *record, whose strings then
// point into the text. False when it is not a whole record.
// REQUIRES: text not null, also when size is 0.
bool ReadRewriteRecord(const char *text, std::size_t size,
                       RewriteRecord *record);

// Whether [old, old + old_size) is the file the record was made for, and
// [file, file + file_size) is what its rewrite can have left of it when cut
// short anywhere, also while the old bytes were being put back: every byte
// is the old file's or the new file's at its place, and the size lies
// between theirs. A file that is still whole, as it was or as the rewrite
// made it, counts as not left in part; so does any file changed since.
// REQUIRES: old and file not null, also when their size is 0.
bool IsLeftInPart(const RewriteRecord &record, const char *old,
                  std::size_t old_size, const char *file,
                  std::size_t file_size);

}  // namespace kyv

#endif
