// The x86 chunk scans against each other: SSE2 always, AVX2 where this
// processor has it.
#include "logreading/line_scan_x86.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/test_support.h"

namespace {

TEST(ChunkScan, Avx2FindsWhatSse2Finds) {
  if (!kyv::HasAvx2()) GTEST_SKIP() << "no AVX2 here";
  constexpr long kReach = kyv::kChunk + kyv::kWantedReach - 1;
  // Line feeds every few characters, and messages that begin like the wanted
  // ones or nearly, or with the high bit set.
  static const char *const kPieces[] = {"\n0123456789abcde",
                                        "Inc",
                                        "Dia",
                                        "End",
                                        "Rem",
                                        "Rec",
                                        "\n",
                                        "x",
                                        " ",
                                        "\xbe",
                                        "\x80"};
  uint32_t state = 7;
  for (int round = 0; round < 300; ++round) {
    std::string t;
    while (t.size() < 400) {
      state = state * 1103515245u + 12345u;
      t += kPieces[(state >> 16) % (sizeof kPieces / sizeof kPieces[0])];
    }
    const kyv_test::ExactText text(t);
    const char *last = text.end() - kReach;
    for (const char *p = text.get(); p <= last; p += 5) {
      kyv::ChunkMask sse2 = 0;
      kyv::ChunkMask avx2 = 0;
      ASSERT_EQ(kyv::FindWantedChunkAvx2(p, last, &avx2),
                kyv::FindWantedChunkSse2(p, last, &sse2))
          << round;
      ASSERT_EQ(avx2, sse2) << round;
    }
  }
}

}  // namespace
