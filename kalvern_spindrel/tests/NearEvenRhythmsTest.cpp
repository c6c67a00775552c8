#include "NearEvenRhythmTables.hpp"
#include "NearEvenRhythms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

uint32_t rotateLeft(uint32_t w, unsigned L, unsigned r) {
    const uint32_t mask = L >= 32 ? 0xffffffffu : (1u << L) - 1u;
    r %= L;
    return r == 0 ? w : (((w << r) | (w >> (L - r))) & mask);
}

uint32_t rotationClass(uint32_t w, unsigned L) {
    uint32_t best = w;
    for (unsigned r = 1; r < L; ++r) best = std::min(best, rotateLeft(w, L, r));
    return best;
}

uint64_t binomial(uint64_t n, uint64_t k) {
    uint64_t result = 1;
    for (uint64_t i = 1; i <= k; ++i) result = result * (n - k + i) / i;
    return result;
}

uint64_t necklaces(unsigned L, unsigned H) {
    const uint64_t g = std::gcd<uint64_t>(L, H);
    uint64_t sum = 0;
    for (uint64_t d = 1; d <= g; ++d) {
        if (g % d) continue;
        uint64_t phi = 0;
        for (uint64_t i = 1; i <= d; ++i) phi += std::gcd(i, d) == 1;
        sum += phi * binomial(L / d, H / d);
    }
    return sum / L;
}

std::vector<uint32_t> row(unsigned L, unsigned H) {
    const unsigned i = nearEvenRowIndex(L, H);
    return {near_even_rhythms + near_even_offsets[i],
            near_even_rhythms + near_even_offsets[i] + near_even_counts[i]};
}

bool oneMoveApart(uint32_t a, uint32_t b, unsigned L) {
    const uint32_t gone = a & ~b, added = b & ~a;
    if (std::popcount(gone) != 1 || std::popcount(added) != 1) return false;
    const unsigned from = std::countr_zero(gone), to = std::countr_zero(added);
    return (from + 1) % L == to || (to + 1) % L == from;
}

std::string pattern(uint32_t w, unsigned L) {
    std::string s;
    for (unsigned i = 0; i < L; ++i) s += (w >> i & 1u) ? 'x' : '.';
    return s;
}

TEST(NearEvenRhythms, RowIndexAndOffsetsCoverTheWholeTable) {
    EXPECT_EQ(nearEvenRowIndex(1, 0), 0u);
    EXPECT_EQ(nearEvenRowIndex(2, 0), 2u);
    EXPECT_EQ(nearEvenRowIndex(32, 32), 559u);
    uint32_t sum = 0;
    for (size_t i = 0; i < kNearEvenRowCount; ++i) {
        EXPECT_EQ(near_even_offsets[i], sum) << "row " << i;
        sum += near_even_counts[i];
    }
    EXPECT_EQ(sum, kNearEvenWordCount);
    EXPECT_EQ(kNearEvenWordCount, 12326u);
}

TEST(NearEvenRhythms, CountsFollowTheRotationClassCount) {
    for (unsigned L = 1; L <= 32; ++L) {
        for (unsigned H = 0; H <= L; ++H) {
            uint64_t expected = std::min<uint64_t>(32, necklaces(L, H));
            if ((L == 8 && H == 4) || (L == 10 && (H == 4 || H == 6))) expected -= 1;
            EXPECT_EQ(spindrelNearEvenRhythmCount(L, H), expected) << "L " << L << " H " << H;
            if (H <= 1 || H + 1 >= L) {
                EXPECT_EQ(spindrelNearEvenRhythmCount(L, H), 1u);
            }
            if (H == 2 || H + 2 == L) {
                EXPECT_EQ(spindrelNearEvenRhythmCount(L, H), L / 2);
            }
        }
    }
    const std::vector<std::pair<unsigned, std::vector<unsigned>>> stated = {
        {9, {1, 1, 4, 10, 14, 14, 10, 4, 1, 1}},
        {10, {1, 1, 5, 12, 21, 26, 21, 12, 5, 1, 1}},
        {11, {1, 1, 5, 15, 30, 32, 32, 30, 15, 5, 1, 1}},
    };
    for (const auto& [L, counts] : stated)
        for (unsigned H = 0; H <= L; ++H) EXPECT_EQ(spindrelNearEvenRhythmCount(L, H), counts[H]);
    for (unsigned L = 1; L < 11; ++L)
        for (unsigned H = 0; H <= L; ++H) EXPECT_LT(spindrelNearEvenRhythmCount(L, H), 32u);
    for (unsigned H = 3; H <= 13; ++H) EXPECT_EQ(spindrelNearEvenRhythmCount(16, H), 32u);
}

TEST(NearEvenRhythms, EveryRowMeetsTheWalkRules) {
    for (unsigned L = 1; L <= 32; ++L) {
        for (unsigned H = 0; H <= L; ++H) {
            SCOPED_TRACE("L " + std::to_string(L) + " H " + std::to_string(H));
            const std::vector<uint32_t> words = row(L, H);
            ASSERT_FALSE(words.empty());
            // Variation 0 is the Euclidean rhythm in its fixed rotation.
            uint32_t euclid = 0;
            if (H > 0) {
                const unsigned c = std::min(H - 1, (L - 1) / 2);
                for (unsigned s = 0; s < L; ++s)
                    if ((s * H + c) % L < H) euclid |= 1u << s;
            }
            EXPECT_EQ(words[0], euclid);
            std::set<uint32_t> classes;
            for (size_t v = 0; v < words.size(); ++v) {
                EXPECT_EQ(std::popcount(words[v]), static_cast<int>(H)) << "variation " << v;
                if (L < 32) {
                    EXPECT_EQ(words[v] >> L, 0u) << "variation " << v;
                }
                EXPECT_TRUE(classes.insert(rotationClass(words[v], L)).second) << "variation " << v;
                if (v > 0) {
                    EXPECT_TRUE(oneMoveApart(words[v - 1], words[v], L)) << "variation " << v;
                }
            }
            if (words.size() < 32) {
                // A short row is stuck: no single move of its last word reaches a new rotation class.
                const uint32_t last = words.back();
                for (unsigned s = 0; s < L; ++s) {
                    if (!(last >> s & 1u)) continue;
                    for (unsigned n : {(s + 1) % L, (s + L - 1) % L}) {
                        if (L < 2 || (last >> n & 1u)) continue;
                        const uint32_t moved = (last & ~(1u << s)) | (1u << n);
                        EXPECT_TRUE(classes.count(rotationClass(moved, L))) << pattern(moved, L);
                    }
                }
            }
        }
    }
    // The short row of length 8 with 4 hits lacks the class of xx..xx.. .
    std::set<uint32_t> classes;
    for (uint32_t w : row(8, 4)) classes.insert(rotationClass(w, 8));
    EXPECT_FALSE(classes.count(rotationClass(0b00110011u, 8)));
}

TEST(NearEvenRhythms, SmallRowsHoldTheirFixedWords) {
    const std::vector<std::tuple<unsigned, unsigned, std::string>> rows = {
        {4, 2, "x.x. .xx."},
        {5, 2, "x.x.. .xx.."},
        {5, 3, "xx.x. xxx.."},
        {6, 2, "x..x.. .x.x.. ..xx.."},
        {6, 3, "x.x.x. x.xx.. xx.x.. xxx..."},
        {6, 4, "xx.xx. xx.x.x xxx..x"},
        {7, 2, "x..x... .x.x... .xx...."},
        {7, 3, "x.x.x.. x.xx... ..xx..x ..xx.x. ..xxx.."},
        {7, 4, "xx.x.x. xx.xx.. x.xxx.. ..xxx.x ..xxxx."},
        {7, 5, "xx.xxx. x.xxxx. .xxxxx."},
        {8, 2, "x...x... x..x.... x.x..... xx......"},
        {8, 3, "x.x..x.. xx...x.. .x...x.x .x...xx. x....xx. x....x.x x.....xx"},
        {8, 4, "x.x.x.x. x.xx..x. x.xx.x.. xx.x.x.. xxx..x.. xxx.x... xx.xx... x.xxx... .xxxx..."},
        {8, 5, "xx.x.xx. xx.x.x.x xx..xx.x xx..xxx. .x..xxxx ..x.xxxx ...xxxxx"},
        {8, 6, "xx.xxx.x xxx.xx.x xxxx.x.x xxxx..xx"},
        {16, 9, "xx.x.x.x.xx.x.x."},
    };
    for (const auto& [L, H, expected] : rows) {
        std::string got;
        const std::vector<uint32_t> words = row(L, H);
        const size_t wanted = (expected.size() + 1) / (L + 1);
        for (size_t v = 0; v < wanted && v < words.size(); ++v) {
            if (v) got += ' ';
            got += pattern(words[v], L);
        }
        EXPECT_EQ(got, expected) << "L " << L << " H " << H;
    }
}

TEST(NearEvenRhythms, LookupsRotateByShiftAndInvert) {
    auto hitsOf = [](unsigned L, unsigned H, unsigned shift) {
        std::vector<unsigned> hits;
        for (unsigned s = 0; s < L; ++s)
            if (spindrelEuclideanBeat(L, H, shift, s, false)) hits.push_back(s);
        return hits;
    };
    EXPECT_EQ(hitsOf(8, 3, 0), (std::vector<unsigned>{0, 2, 5}));
    EXPECT_EQ(hitsOf(8, 3, 2), (std::vector<unsigned>{2, 4, 7}));
    for (unsigned s = 0; s < 12; ++s) {
        EXPECT_FALSE(spindrelEuclideanBeat(12, 0, 3, s, false));
        EXPECT_TRUE(spindrelEuclideanBeat(12, 0, 3, s, true));
        EXPECT_TRUE(spindrelEuclideanBeat(12, 12, 5, s, false));
        EXPECT_FALSE(spindrelEuclideanBeat(12, 12, 5, s, true));
    }
    EXPECT_FALSE(spindrelNearEvenBeat(1, 0, 0, 0, 0));
    EXPECT_TRUE(spindrelNearEvenBeat(1, 1, 0, 0, 0));
    // Variation 3 of length 8, 4 hits is xx.x.x.. ; shift 7 moves its step 0 to step 7.
    const std::string v3 = "xx.x.x..";
    for (unsigned s = 0; s < 8; ++s)
        EXPECT_EQ(spindrelNearEvenBeat(8, 4, 3, 7, s), v3[(s + 1) % 8] == 'x') << s;
    // Length 32 uses all five bits of the step number.
    EXPECT_EQ(spindrelNearEvenBeat(32, 1, 0, 31, 31), true);
    EXPECT_EQ(spindrelNearEvenBeat(32, 1, 0, 31, 0), false);
}

}  // namespace
