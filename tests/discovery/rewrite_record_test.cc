// The record of a rewrite in place: what it holds, and how it tells a file
// that the rewrite left in part from one that was changed since.
#include "discovery/rewrite_record.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

using kyv_test::ExactBytes;
using namespace std::string_literals;

// The context is the std::string that RecordOf puts in the ByteSink. Appending by size keeps the
// NUL bytes that a record contains, and the sink never reports a failure.
bool AppendTo(void *context, const char *bytes, std::size_t size) {
  static_cast<std::string *>(context)->append(bytes, size);
  return true;
}

// Section and key are fixed, so records differ only by the old bytes and the value. A failed write
// is noted without stopping the test, and what was collected so far is still returned.
std::string RecordOf(const std::string &old, const char *value) {
  ExactBytes bytes(old);
  std::string out;
  EXPECT_TRUE(kyv::WriteRewriteRecord(bytes.get(), bytes.size(), "S", "K",
                                      value, kyv::ByteSink{AppendTo, &out}));
  return out;
}

TEST(RewriteRecord, HoldsTheOldFilesSizeAndDigestAndTheChange) {
  // 64-bit FNV-1a of "" and of "a", as published.
  EXPECT_EQ(kyv::DigestOf("", 0), 0xcbf29ce484222325u);
  EXPECT_EQ(kyv::DigestOf("a", 1), 0xaf63dc4c8601ec8cu);
  // The s suffix makes the string take the literal's full length; without it the expected text
  // would end at the first NUL.
  EXPECT_EQ(RecordOf("", "V"), "kyv-rewrite 1 0 cbf29ce484222325\nS\0K\0V\0"s);
  // An empty value still has its terminator, hence two NULs after the key.
  EXPECT_EQ(RecordOf("a", ""), "kyv-rewrite 1 1 af63dc4c8601ec8c\nS\0K\0\0"s);

  const std::string text = RecordOf("[S]\nK=ab\n", "E:\\NEW");
  ExactBytes bytes(text);
  kyv::RewriteRecord record;
  ASSERT_TRUE(kyv::ReadRewriteRecord(bytes.get(), bytes.size(), &record));
  // "[S]\n" is 4 bytes and "K=ab\n" is 5.
  EXPECT_EQ(record.old_size, 9u);
  EXPECT_EQ(record.old_digest, kyv::DigestOf("[S]\nK=ab\n", 9));
  EXPECT_STREQ(record.section, "S");
  EXPECT_STREQ(record.key, "K");
  EXPECT_STREQ(record.value, "E:\\NEW");
}

TEST(RewriteRecord, OnlyAWholeRecordIsRead) {
  const std::string whole = "kyv-rewrite 1 12 0123456789abcdef\nS\0K\0V\0"s;
  // From the third on, each text departs from the whole record in one point: a byte too many,
  // another version, no size, a doubled space, a size beyond 64 bits, capital digits, or a digest
  // of 15 or 17 digits.
  const std::string cases[] = {
      "",
      "[PathNames]\nLogFileName=E:\\X\n",  // a copy of an earlier kind
      whole + "x",
      "kyv-rewrite 2 12 0123456789abcdef\nS\0K\0V\0"s,
      "kyv-rewrite 1 0123456789abcdef\nS\0K\0V\0"s,
      "kyv-rewrite 1 12  0123456789abcdef\nS\0K\0V\0"s,
      "kyv-rewrite 1 99999999999999999999999 0123456789abcdef\nS\0K\0V\0"s,
      "kyv-rewrite 1 12 0123456789ABCDEF\nS\0K\0V\0"s,
      "kyv-rewrite 1 12 0123456789abcde\nS\0K\0V\0"s,
      "kyv-rewrite 1 12 0123456789abcdef0\nS\0K\0V\0"s,
  };
  kyv::RewriteRecord record;
  for (const auto &text : cases) {
    ExactBytes bytes(text);
    EXPECT_FALSE(kyv::ReadRewriteRecord(bytes.get(), bytes.size(), &record))
        << text;
  }
  // The last cut drops only the value's terminator, and that alone must be enough for a refusal.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    ExactBytes bytes(whole.substr(0, cut));
    EXPECT_FALSE(kyv::ReadRewriteRecord(bytes.get(), bytes.size(), &record))
        << cut;
  }
  // Shows that the refusals above come from the flaws and not from the text they were made from.
  ExactBytes bytes(whole);
  EXPECT_TRUE(kyv::ReadRewriteRecord(bytes.get(), bytes.size(), &record));
}

// The record is written and read back first, so the verdict rests on what survives in its text.
// The copy is passed apart from the old bytes so that a test can make the two disagree.
bool LeftInPart(const std::string &old, const char *value,
                const std::string &file, const std::string &copy) {
  const std::string text = RecordOf(old, value);
  ExactBytes record_bytes(text);
  kyv::RewriteRecord record;
  EXPECT_TRUE(
      kyv::ReadRewriteRecord(record_bytes.get(), record_bytes.size(), &record));
  ExactBytes copy_bytes(copy);
  ExactBytes file_bytes(file);
  return kyv::IsLeftInPart(record, copy_bytes.get(), copy_bytes.size(),
                           file_bytes.get(), file_bytes.size());
}

// The old file (14 bytes) becomes "[S]\nK=wxyz\nrest\n" (16 bytes) or
// "[S]\nK=\nrest\n" (12 bytes).
TEST(RewriteRecord, TellsAFileLeftInPartFromAnEditedOne) {
  const std::string old = "[S]\nK=ab\nrest\n";
  // A file in part is the start of one text followed by the other from the same offset. "K=wb" has
  // 7 bytes of the new text, then the old from offset 7; "K=abyz" has 8 old bytes, then new ones.
  // The shorter file ending in "t\n" is all 12 new bytes with the old last two still behind them.
  const struct {
    const char *name;
    const char *value;
    std::string file;
    // False for both finished states too, since neither needs repair.
    bool in_part;
  } cases[] = {
      {"as it was", "wxyz", old, false},
      {"as the rewrite made it", "wxyz", "[S]\nK=wxyz\nrest\n", false},
      {"cut inside the value", "wxyz", "[S]\nK=wb\nrest\n", true},
      {"cut inside the last line", "wxyz", "[S]\nK=wxyz\nrt\n", true},
      {"cut past the old end", "wxyz", "[S]\nK=wxyz\nrest", true},
      {"cut while the old bytes went back", "wxyz", "[S]\nK=abyz\nrest", true},
      {"a byte of neither", "wxyz", "[S]\nK=wq\nrest\n", false},
      {"a byte of neither further on", "wxyz", "[S]\nK=wb\nrast\n", false},
      {"a line added", "wxyz", "[S]\nK=wxyz\nrest\nmore\n", false},
      {"lines removed", "wxyz", "[S]\nK=w\n", false},
      {"emptied", "wxyz", "", false},
      {"shorter: written, not cut yet", "", "[S]\nK=\nrest\nt\n", true},
      {"shorter: cut inside", "", "[S]\nK=\nr\nrest\n", true},
      {"shorter: as the rewrite made it", "", "[S]\nK=\nrest\n", false},
      {"shorter: a byte of neither", "", "[S]\nK=\nrust\n", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(LeftInPart(old, c.value, c.file, old), c.in_part) << c.name;
  }
}

TEST(RewriteRecord, CopyMustBeTheOneTheRecordWasMadeFor) {
  const std::string old = "[S]\nK=ab\nrest\n";
  const std::string in_part = "[S]\nK=wb\nrest\n";
  // Without this the refusals below could come from the file instead of the copy.
  ASSERT_TRUE(LeftInPart(old, "wxyz", in_part, old));
  // The same 14 bytes in length, so only the content gives it away.
  EXPECT_FALSE(LeftInPart(old, "wxyz", in_part, "[S]\nK=ab\nrust\n"));
  EXPECT_FALSE(LeftInPart(old, "wxyz", in_part, "[S]\nK=ab\nrest\n\n"));
  EXPECT_FALSE(LeftInPart(old, "wxyz", in_part, ""));
}

}  // namespace
