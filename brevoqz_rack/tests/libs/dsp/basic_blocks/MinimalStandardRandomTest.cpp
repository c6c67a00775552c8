#include "basic_blocks/dsp/MinimalStandardRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The standard library's engines of the same numbers are the reference: the sequences, the seeding
// rules and what a distribution draws must all agree.
TEST(MinimalStandardRandom, MatchesTheStandardEnginesOfTheSameMultiplier) {
    for (uint32_t seed : {0u, 1u, 46u, 2112u, 2147483646u, 2147483647u, 2147483648u, 0xFFFFFFFFu}) {
        StorageRandom storage(seed);
        LfoRandom lfo(seed);
        std::minstd_rand reference(seed);
        std::minstd_rand0 reference0(seed);
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(storage(), reference()) << "seed " << seed << " step " << i;
            ASSERT_EQ(lfo(), reference0()) << "seed " << seed << " step " << i;
        }
    }
}

TEST(MinimalStandardRandom, DistributionsDrawAsFromTheStandardEngine) {
    StorageRandom ours(12345);
    std::minstd_rand reference(12345);
    std::uniform_int_distribution<int> ints{0, 2147483647};
    std::uniform_int_distribution<uint32_t> words{0, 0xFFFFFFFFu};
    std::uniform_real_distribution<float> unit{0.f, 1.f};
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(ints(ours), ints(reference)) << i;
        ASSERT_EQ(words(ours), words(reference)) << i;
        ASSERT_EQ(unit(ours), unit(reference)) << i;
    }
}

TEST(MinimalStandardRandom, UnitValuesStayBelowOne) {
    EXPECT_EQ(StorageRandom::unitOf(1), 0.f);
    EXPECT_FLOAT_EQ(StorageRandom::unitOf(1073741825u), 0.5f);
    // The largest state rounds to 1 in float; it gives the largest float below 1 instead.
    EXPECT_EQ(StorageRandom::unitOf(StorageRandom::max()), std::nextafter(1.f, 0.f));
    LfoRandom r(46);
    for (int i = 0; i < 10000; ++i) {
        const float v = r.nextIn(-1.f, 1.f);
        ASSERT_GE(v, -1.f);
        ASSERT_LT(v, 1.f);
    }
}

}  // namespace
