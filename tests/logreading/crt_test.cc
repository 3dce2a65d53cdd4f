// The short compares and copies of both C libraries, the DLL's own included,
// on exact-size buffers: each reads and writes only its n characters.
#include "logreading/crt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_support.h"

namespace {

const std::string kChars = "14.03 10:15:02 End EMSI session: 120/34";

TEST(Crt, SameCharsByWordsTellsEveryDifference) {
  for (std::size_t n = 0; n <= 20; ++n) {
    const kyv_test::ExactText a(kChars.substr(0, n));
    EXPECT_TRUE(kyv::SameCharsByWords(a.get(), kChars.c_str(), n)) << n;
    EXPECT_TRUE(kyv::SameChars(a.get(), kChars.c_str(), n)) << n;
    for (std::size_t at = 0; at < n; ++at) {
      std::string other = kChars.substr(0, n);
      other[at] ^= 0x20;
      const kyv_test::ExactText b(other);
      EXPECT_FALSE(kyv::SameCharsByWords(b.get(), kChars.c_str(), n))
          << n << ' ' << at;
      EXPECT_FALSE(kyv::SameChars(b.get(), kChars.c_str(), n))
          << n << ' ' << at;
    }
  }
}

TEST(Crt, CopyCharsInPiecesCopiesTheCharsAndNoMore) {
  for (std::size_t n = 0; n <= 20; ++n) {
    const kyv_test::ExactText source(kChars.substr(0, n));
    for (auto copy : {kyv::CopyCharsInPieces, kyv::CopyChars}) {
      std::string target(n + 4, '#');
      copy(target.data(), source.get(), n);
      EXPECT_EQ(target, kChars.substr(0, n) + "####") << n;
    }
  }
}

}  // namespace
