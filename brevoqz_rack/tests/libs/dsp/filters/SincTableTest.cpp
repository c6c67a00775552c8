#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "filters/utilities/SincTable.h"

namespace {

using vlk::filters::utilities::globalSincTable;
using vlk::filters::utilities::SincTable;

TEST(SincTable, KernelPeaksAndRowContinuity) {
    const SincTable& t = globalSincTable;
    EXPECT_FLOAT_EQ(t.sincNarrow[0][5], 0.455f);
    EXPECT_FLOAT_EQ(t.sincWide[0][5], 0.85f);
    EXPECT_EQ(t.sincShortI16[0][3], 16384);
    for (int j = 1; j < SincTable::kTaps; ++j) {
        EXPECT_EQ(t.sincNarrow[256][j], t.sincNarrow[0][j - 1]);
        EXPECT_EQ(t.sincWide[256][j], t.sincWide[0][j - 1]);
    }
    for (int k = 1; k < SincTable::kShortTaps; ++k)
        EXPECT_EQ(t.sincShortI16[256][k], t.sincShortI16[0][k - 1]);
    for (int j = 0; j < SincTable::kTaps; ++j) EXPECT_EQ(t.sincNarrow[256][12 + j], 0.f);
}

TEST(SincTable, DifferencesAndFixedPointRange) {
    const SincTable& t = globalSincTable;
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < SincTable::kTaps; ++j) {
            ASSERT_EQ(t.sincNarrow[i][12 + j],
                      (t.sincNarrow[i + 1][j] - t.sincNarrow[i][j]) * (1.f / 65536.f));
        }
        for (int k = 0; k < SincTable::kShortTaps; ++k) {
            ASSERT_GE(t.sincShortI16[i][k], -16384);
            ASSERT_LE(t.sincShortI16[i][k], 16384);
        }
    }
    // Half a sample late: the Blackman-windowed sinc at x = 0.5 and cutoff 0.455, truncated.
    const double x = 0.5, w = 0.42 - 0.5 * std::cos(2 * M_PI * (x - 6) / 12) +
                              0.08 * std::cos(4 * M_PI * (x - 6) / 12);
    const double c = 0.455f;
    EXPECT_FLOAT_EQ(t.sincNarrow[128][5],
                    static_cast<float>(w * c * std::sin(M_PI * c * x) / (M_PI * c * x)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&t.sincNarrow[1][0]) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&t.sincWide[1][0]) % 16, 0u);
}

TEST(SincTable, OwnInstanceEqualsTheGlobalOne) {
    auto own = std::make_unique<SincTable>();
    EXPECT_EQ(0, std::memcmp(own.get(), &globalSincTable, sizeof(SincTable)));
}

}  // namespace
