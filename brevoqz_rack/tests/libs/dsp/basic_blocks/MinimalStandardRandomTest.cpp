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

// The step folds the product's high bits instead of dividing; it must give the remainder itself
// for every state the generator can reach (1 to 2^31 - 2): the first states, the last, a sweep
// across the whole range, and the states whose fold passes the modulus (the one subtraction).
template <typename Random>
void expectStepIsTheRemainder(uint64_t multiplier) {
    constexpr uint64_t m = Random::modulus;
    int folds = 0;
    const auto check = [&](uint64_t x) {
        const uint64_t p = x * multiplier;
        if ((p & m) + (p >> 31) >= m) ++folds;
        ASSERT_EQ(Random::next(static_cast<uint32_t>(x)), p % m) << "state " << x;
    };
    for (uint64_t x = 1; x < 70000; ++x) check(x);
    for (uint64_t x = m - 70000; x < m; ++x) check(x);
    for (uint64_t x = 1; x < m; x += 509) check(x);
    // The multiples of the multiplier just below k * 2^31 fold to just below the modulus, and past it
    // where k is large.
    for (uint64_t k = 1; k < multiplier; ++k) {
        const uint64_t x = (k << 31) / multiplier;
        for (uint64_t d = 0; d < 3 && x - d >= 1; ++d) check(x - d);
    }
    EXPECT_GT(folds, 1000);
}

TEST(MinimalStandardRandom, StepIsTheRemainderForEveryReachableState) {
    static_assert(StorageRandom::next(1) == 48271u && LfoRandom::next(1) == 16807u);
    static_assert(StorageRandom::next(StorageRandom::max()) == StorageRandom::modulus - 48271u);
    expectStepIsTheRemainder<StorageRandom>(48271);
    expectStepIsTheRemainder<LfoRandom>(16807);
}

TEST(MinimalStandardRandom, LongRunFromTheStartMatchesTheStandardEngine) {
    StorageRandom storage;
    LfoRandom lfo;
    std::minstd_rand reference;
    std::minstd_rand0 reference0;
    for (int i = 0; i < 1000000; ++i) {
        ASSERT_EQ(storage(), reference()) << i;
        ASSERT_EQ(lfo(), reference0()) << i;
    }
}

}  // namespace
