// Every export that takes text, on texts against a no-access page: ending
// with the terminator as the last byte before it, and starting right after
// one. A read past the terminator or before the first character faults.
#include "logreading/guard_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loggen/log_generator.h"
#include "logreading/log_line.h"
#include "logreading/scan_variants.h"
#include "support/prefilled.h"
#include "support/test_support.h"

namespace {

using kyv_test::GuardedRegion;
using kyv_test::GuardedText;
using Place = GuardedText::Place;

constexpr Place kPlaces[] = {Place::kEndsAtGuard, Place::kStartsAtGuard};

// Texts whose ends cut every test of the scanners short.
const char *const kTexts[] = {
    "14.03 10:15:02 Dial: 555-0100 |\r\nCONNECT 300/ARQ\r\n"
    "14.03 10:15:20 Remote info\r\n14.03 10:15:20 NODE1 some text\r\n"
    "14.03 10:17:45 End EMSI session: 120/34",
    "14.03 11:00:00 Incoming call: CONNECT 600\r\n"
    "14.03 11:00:05 Remote x\r\n14.03 11:00:05 NODE2 y\r\n"
    "14.03 11:01:00 End EMSI session: 5/6\r\n",
    "14.03 10:15:02 Dial: 555 |abcCONNECT 1\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
    "14.03 10:15:20 Remote info\n14.03 10:16:00 End EMSI session: 1/2\n",
    "x\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\n",
};

// GetItem from every position of every prefix, TestBlock on each prefix,
// GetDateTime wherever its precondition holds.
TEST(GuardPage, ExportsStayInsideTextsAtAGuard) {
  const auto &plugin = kyv_test::Plugin();
  for (const std::string whole : kTexts) {
    for (std::size_t length = 0; length <= whole.size(); ++length) {
      for (const Place place : kPlaces) {
        const GuardedText text(whole.substr(0, length), place);
        EXPECT_EQ(plugin.TestBlock(text.get()),
                  plugin.TestBlock(whole.substr(0, length).c_str()));
        const char *first_lf = std::strchr(text.get(), '\n');
        for (const char *p = text.get(); p <= text.end(); ++p) {
          SessionRecord record = kyv_test::Prefilled<SessionRecord>();
          const char *found = plugin.GetItem(p, &record);
          ASSERT_TRUE(found == nullptr || (found > p && found <= text.end()))
              << length;
          if (first_lf != nullptr && p >= first_lf) plugin.GetDateTime(p);
        }
        // The first character of a stamped line needs no line feed before.
        if (kyv::IsLineStamp(text.get())) plugin.GetDateTime(text.get());
      }
    }
  }
}

TEST(GuardPage, HostWalkOverGeneratedLogsAtAGuard) {
  const auto &plugin = kyv_test::Plugin();
  using kyv_loggen::LogKind;
  for (const LogKind kind :
       {LogKind::kRealistic, LogKind::kDialWithoutBar, LogKind::kEmptyLines,
        LogKind::kOneCharLines, LogKind::kNotALog}) {
    const std::string log = kyv_loggen::GenerateLog(kind, 64 * 1024);
    std::vector<std::size_t> walks[2];
    for (int i = 0; i < 2; ++i) {
      const GuardedText text(log, kPlaces[i]);
      SessionRecord record;
      for (const char *p = text.get(); (p = plugin.GetItem(p, &record));) {
        walks[i].push_back(std::size_t(p - text.get()));
      }
      plugin.TestBlock(text.get());
      plugin.GetDateTime(text.end());
    }
    EXPECT_EQ(walks[0], walks[1]) << kyv_loggen::KindName(kind);
  }
}

// Every variant's measure on texts whose terminator is the last byte before
// a no-access page, or that begin right after one, from every start: with
// the lengths, the terminator falls at every place of the aligned blocks
// before the page, and a measure that read on into it would fault.
TEST(GuardPage, MeasuresOfEveryVariantStayInsideTextsAtAGuard) {
  for (const kyv::ScanVariant &variant : kyv::RunnableVariants()) {
    for (std::size_t length = 0; length <= 80; ++length) {
      for (const Place place : kPlaces) {
        const GuardedText text(std::string(length, 'x'), place);
        for (std::size_t from = 0; from <= length; ++from) {
          const std::size_t left = length - from;
          for (const std::size_t max : {left, left + 1, ~std::size_t{0}}) {
            ASSERT_EQ(variant.scans.measure_text(text.get() + from, max), left)
                << variant.name << ", length " << length << ", from " << from;
          }
        }
      }
    }
  }
}

// The host's records at the end of a page: nothing is written past them.
TEST(GuardPage, RecordsAtAPageEnd) {
  const auto &plugin = kyv_test::Plugin();
  GuardedRegion region;
  ASSERT_TRUE(kyv_test::MapGuarded(sizeof(SessionRecord), &region));
  auto *info = reinterpret_cast<PluginInfo *>(region.end - sizeof(PluginInfo));
  info->Size = sizeof(PluginInfo);
  EXPECT_EQ(plugin.GetPluginInfo(info), 1);
  auto *record =
      reinterpret_cast<SessionRecord *>(region.end - sizeof(SessionRecord));
  const GuardedText text(kTexts[0], Place::kEndsAtGuard);
  EXPECT_NE(plugin.GetItem(text.get(), record), nullptr);
  EXPECT_STREQ(record->Remote, "NODE1 ");
  kyv_test::UnmapGuarded(region);
}

}  // namespace
