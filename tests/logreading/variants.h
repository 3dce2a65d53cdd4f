// The variants of the search (scan_variants.h) as GoogleTest parameters:
// every test suite that takes one runs on each variant that can run here,
// named by it ("Variants/LineScan.X/sse2").
#ifndef KYV_TESTS_LOGREADING_VARIANTS_H
#define KYV_TESTS_LOGREADING_VARIANTS_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "logreading/scan_variants.h"

namespace kyv {

inline void PrintTo(const ScanVariant &variant, std::ostream *os) {
  *os << variant.name;
}

}  // namespace kyv

namespace kyv_test {

inline auto RunnableVariants() {
  return ::testing::ValuesIn(kyv::RunnableVariants().begin(),
                             kyv::RunnableVariants().end());
}

inline std::string VariantName(
    const ::testing::TestParamInfo<kyv::ScanVariant> &tested) {
  return tested.param.name;
}

}  // namespace kyv_test

#endif
