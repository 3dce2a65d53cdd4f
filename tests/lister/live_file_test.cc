// The live report: a page at once, then at most one per refresh however
// fast sessions come, each live (it reloads itself and says so on its last
// line), and at the end one more that holds every session and is no longer
// live. A write that fails is told, and a later one clears it.
#include "lister/live/live_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lister/common/session.h"
#include "records.h"

namespace {

using kyv_lister::PageState;
using kyv_lister::Session;

// The pages written, as the writer saw them.
struct Pages {
  // Held by the writer and by the polling methods below, because pages are written on another
  // thread while the test waits.
  std::mutex mutex;
  std::vector<std::string> documents;
  int failures_left = 0;  // the writes that fail first
  int attempts = 0;

  // The returned writer keeps a pointer to this object, so a Pages must outlive the live page
  // using it; the tests declare it first, and locals are destroyed in reverse order.
  kyv_lister::PageWriter Writer() {
    return [this](const std::string &document, std::string *reason) {
      const std::lock_guard<std::mutex> lock(mutex);
      ++attempts;
      if (failures_left > 0) {
        // With failures_left at 1, the first attempt gives "disk full" and stores nothing, and the
        // second is stored.
        --failures_left;
        *reason = "disk full";
        return false;
      }
      documents.push_back(document);
      return true;
    };
  }
  // Counts failed writes too, so a test can wait for a failure, which leaves count() at 0.
  bool Attempted() {
    const std::lock_guard<std::mutex> lock(mutex);
    return attempts > 0;
  }
  std::size_t count() {
    const std::lock_guard<std::mutex> lock(mutex);
    return documents.size();
  }
};

std::unique_ptr<kyv_lister::HtmlPage> Page() {
  return kyv_lister::MakeHtmlPage(kyv_lister::TimeZone::kUtc, "All sessions.",
                                  nullptr);
}

bool Contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

TEST(LiveFile, WritesAtMostOncePerRefreshThenAFinalPage) {
  Pages pages;
  std::string error;
  auto live =
      kyv_lister::MakeLivePage(kyv_lister::TimeZone::kUtc, "All sessions.",
                               nullptr, 1, pages.Writer(), &error);
  const std::vector<SessionRecord> records = kyv_test::SampleRecords();
  // The sample's sessions over some 2.5 s: at most the first page and one
  // per second after it.
  const auto begin = std::chrono::steady_clock::now();
  // 50 rounds of 50 ms last at least 2.5 s. The index wraps at 29, so rounds 29 to 49 take records
  // 0 to 20 again.
  for (int round = 0; round < 50; ++round) {
    live->Take(kyv_lister::SessionOf(records[std::size_t(round) % 29]));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin)
          .count();
  const std::size_t live_pages = pages.count();
  EXPECT_GE(live_pages, 2u);
  // The time is measured because sleeps may overrun. For 2.5 s the bound is 4: the page at once,
  // one for each second after it, and some slack.
  EXPECT_LE(double(live_pages), seconds + 1.5);
  live->Finish();
  // Counted only after Finish returns, as the final page must be written by then; the reads below
  // take no lock.
  ASSERT_EQ(pages.count(), live_pages + 1);
  EXPECT_TRUE(error.empty());
  for (std::size_t i = 0; i < live_pages; ++i) {
    const std::string &d = pages.documents[i];
    EXPECT_TRUE(Contains(d, "<meta http-equiv=\"refresh\" content=\"1\">"));
    EXPECT_TRUE(Contains(d, "; live: rewritten at most every 1 s"));
  }
  const std::string &last = pages.documents.back();
  EXPECT_FALSE(Contains(last, "http-equiv"));
  EXPECT_TRUE(Contains(last, "no longer live.</p>\n</main>"));
  // Repeated records count again: 50 sessions from 29 records, not 29.
  EXPECT_TRUE(Contains(last, "<dd>50 (")) << last;
}

TEST(LiveFile, WritesTheFirstPageAtOnceAndEachNewSession) {
  Pages pages;
  std::string error;
  auto live =
      kyv_lister::MakeLivePage(kyv_lister::TimeZone::kUtc, "All sessions.",
                               nullptr, 1, pages.Writer(), &error);
  // No session has been taken yet, so the first page must come by itself, here within about 2 s.
  for (int i = 0; i < 200 && pages.count() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(pages.count(), 1u);
  EXPECT_TRUE(Contains(pages.documents[0], "<dd>0 ("));
  live->Take(kyv_lister::SessionOf(kyv_test::SampleRecords()[0]));
  // Waits up to about 3 s, since the second page may be held back until the 1 s refresh has
  // passed.
  for (int i = 0; i < 300 && pages.count() == 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(pages.count(), 2u);
  EXPECT_TRUE(Contains(pages.documents[1], "<dd>1 ("));
  live->Finish();
}

TEST(LiveFile, KeepsTheLastWritesFailure) {
  Pages failing;
  // Far more failures than this short run has writes, so the final page fails as well and its
  // reason stays in error.
  failing.failures_left = 1000;
  std::string error;
  auto live =
      kyv_lister::MakeLivePage(kyv_lister::TimeZone::kUtc, "All sessions.",
                               nullptr, 1, failing.Writer(), &error);
  live->Finish();
  EXPECT_EQ(error, "disk full");
  // The first page fails, the last one is written: nothing to tell.
  Pages once;
  once.failures_left = 1;
  std::string later;
  auto again =
      kyv_lister::MakeLivePage(kyv_lister::TimeZone::kUtc, "All sessions.",
                               nullptr, 1, once.Writer(), &later);
  // The one failure has to be spent on the first page before Finish is called; otherwise the final
  // write could be the one that fails.
  for (int i = 0; i < 500 && !once.Attempted(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  again->Take(kyv_lister::SessionOf(kyv_test::SampleRecords()[0]));
  again->Finish();
  // The reason left by the failed first write must be emptied by the later success.
  EXPECT_EQ(later, "");
  ASSERT_GE(once.count(), 1u);
  EXPECT_TRUE(Contains(once.documents.back(), "<dd>1 ("));
}

TEST(LiveFile, APageSaysWhetherItIsLive) {
  auto page = Page();
  page->Take(kyv_lister::SessionOf(kyv_test::SampleRecords()[0]));
  PageState state;
  // 1798718400 seconds after the Unix epoch is 2026-12-31T12:00:00Z, the time both drawings must
  // show.
  state.made_at = 1798718400;
  const std::string ended = page->Draw(state);
  EXPECT_FALSE(Contains(ended, "refresh"));
  EXPECT_TRUE(Contains(ended,
                       "<p class=\"scope\" id=\"state\">Made "
                       "2026-12-31T12:00:00Z, when the run that followed the "
                       "logs ended; no longer live.</p>\n</main>"));
  // The same page is drawn again with only the state changed, so the differences come from
  // PageState; the 7 must reach both the meta tag and the closing line.
  state.live = true;
  state.refresh_seconds = 7;
  const std::string live = page->Draw(state);
  EXPECT_TRUE(Contains(live, "<meta http-equiv=\"refresh\" content=\"7\">"));
  EXPECT_TRUE(Contains(live,
                       "Made 2026-12-31T12:00:00Z; live: rewritten at most "
                       "every 7 s while the logs are followed, and reloaded "
                       "as often.</p>\n</main>"));
}

}  // namespace
