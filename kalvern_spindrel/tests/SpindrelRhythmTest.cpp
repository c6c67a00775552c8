#include "SpindrelRhythm.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "NearEvenRhythmTables.hpp"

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

struct Played {
    unsigned step;
    bool first;
    bool last;
    bool operator==(const Played&) const = default;
};

std::vector<Played> clocks(unsigned& position, unsigned length, bool reverse, int n) {
    std::vector<Played> out;
    for (int i = 0; i < n; i++) {
        SpindrelStep s = spindrelAdvance(position, length, reverse);
        out.push_back({s.step, s.first, s.last});
    }
    return out;
}

TEST(SpindrelCycle, ForwardBackwardAndShrunkenLength) {
    struct Case {
        const char* name;
        unsigned start;
        unsigned length;
        bool reverse;
        std::vector<Played> expected;
    };
    const Case cases[] = {
        {"forward wraps",
         0,
         3,
         false,
         {{0, true, false}, {1, false, false}, {2, false, true}, {0, true, false}}},
        {"backward starts at the end",
         0,
         3,
         true,
         {{2, true, false}, {1, false, false}, {0, false, true}, {2, true, false}}},
        {"length turned down restarts forwards", 7, 3, false, {{0, true, false}, {1, false, false}}},
        {"length turned down restarts backwards", 7, 3, true, {{2, true, false}, {1, false, false}}},
        {"one step is first and last", 0, 1, false, {{0, true, true}, {0, true, true}}},
        {"one step backwards", 4, 1, true, {{0, true, true}, {0, true, true}}},
    };
    for (const Case& c : cases) {
        unsigned position = c.start;
        EXPECT_EQ(clocks(position, c.length, c.reverse, int(c.expected.size())), c.expected) << c.name;
    }
}

constexpr float kSampleTime = 1.f / 48000.f;

// Runs `clocks` clock steps of `samplesPerClock` samples, a hit on every step; returns the output.
std::vector<bool> run(uint8_t mode, int clocks, int samplesPerClock, float sampleTime = kSampleTime) {
    BeatMode beatMode;
    beatMode.setIndex(mode);
    BeatGenerator generator;
    std::vector<bool> out;
    for (int c = 0; c < clocks; ++c) {
        generator.update(true);
        for (int s = 0; s < samplesPerClock; ++s) out.push_back(generator.process(beatMode, sampleTime));
    }
    return out;
}

int countHigh(const std::vector<bool>& v, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from; i < to; ++i) n += v[i];
    return n;
}

TEST(BeatGenerator, ModesShapeHitsOnEveryStep) {
    const std::vector<bool> pulse = run(0, 3, 200);
    const std::vector<bool> gate = run(1, 3, 200);
    const std::vector<bool> hold = run(2, 3, 200);
    for (int c = 0; c < 3; ++c) {
        const size_t start = c * 200;
        // The 1 ms pulse covers 48 samples at 48 kHz (plus the sample where the timer is spent).
        EXPECT_GE(countHigh(pulse, start, start + 200), 48);
        EXPECT_LE(countHigh(pulse, start, start + 200), 49);
        EXPECT_TRUE(pulse[start]);
        EXPECT_FALSE(gate[start]) << "gate drops for the pulse at every clock";
        EXPECT_TRUE(gate[start + 199]);
        EXPECT_EQ(countHigh(hold, start, start + 200), 200);
    }
}

TEST(BeatGenerator, RestStepsEndHoldAndGate) {
    BeatMode hold;
    hold.setIndex(2);
    BeatGenerator generator;
    generator.update(true);
    EXPECT_TRUE(generator.process(hold, kSampleTime));
    generator.update(false);
    EXPECT_FALSE(generator.process(hold, kSampleTime));
    BeatMode pulse;
    BeatGenerator rest;
    rest.update(false);
    EXPECT_FALSE(rest.process(pulse, kSampleTime));
}

TEST(BeatGenerator, LongSampleTimeGivesOneSamplePulse) {
    const std::vector<bool> pulse = run(0, 2, 4, 0.002f);
    EXPECT_EQ(pulse, (std::vector<bool>{true, false, false, false, true, false, false, false}));
}

TEST(BeatMode, JsonAcceptsOnlyOptionIndices) {
    BeatMode mode;
    EXPECT_EQ(mode.getOptions(), (std::vector<std::string>{"Pulse", "Gate", "Hold"}));
    json_t* values[] = {json_integer(3), json_integer(-1), json_real(1.0), json_string("1"), json_null()};
    mode.setIndex(1);
    for (json_t* v : values) {
        mode.dataFromJson(v);
        EXPECT_EQ(mode.index(), 1);
        json_decref(v);
    }
    mode.dataFromJson(nullptr);
    EXPECT_EQ(mode.index(), 1);
    json_t* two = json_integer(2);
    mode.dataFromJson(two);
    EXPECT_EQ(mode.index(), 2);
    json_t* saved = mode.dataToJson();
    EXPECT_TRUE(json_equal(saved, two));
    json_decref(saved);
    json_decref(two);
}

struct Step {
    bool first, last;
};

// Which clock steps fire for a mode over the given steps.
std::vector<int> firings(uint8_t modeIndex, const std::vector<Step>& steps) {
    EOCMode mode;
    mode.setIndex(modeIndex);
    EOCGenerator generator;
    std::vector<int> fired;
    for (size_t i = 0; i < steps.size(); ++i)
        if (generator.update(mode, steps[i].first, steps[i].last)) fired.push_back(static_cast<int>(i));
    return fired;
}

TEST(EOCGenerator, ModesPickTheTurnOfTheCycle) {
    // Length 3, forward: first, middle, last, first, middle, last, first.
    const std::vector<Step> cycle = {{true, false},  {false, false}, {false, true}, {true, false},
                                     {false, false}, {false, true},  {true, false}};
    EXPECT_EQ(firings(0, cycle), (std::vector<int>{3, 6}));
    EXPECT_EQ(firings(1, cycle), (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(firings(2, cycle), (std::vector<int>{2, 5}));
    // A restart in mid-cycle reaches a first step whose previous step was not the last.
    const std::vector<Step> restart = {{true, false}, {false, false}, {true, false}};
    EXPECT_TRUE(firings(0, restart).empty());
    // A rhythm of one step is first and last on every step.
    EXPECT_EQ(firings(0, {{true, true}, {true, true}}), (std::vector<int>{1}));
}

TEST(EOCGenerator, TriggerLastsOneMillisecondAndMerges) {
    EOCMode first;
    first.setIndex(1);
    EOCGenerator generator;
    generator.update(first, true, false);
    int high = 0;
    for (int i = 0; i < 100; ++i) high += generator.process(1.f / 48000.f);
    EXPECT_GE(high, 48);
    EXPECT_LE(high, 49);
    // A firing while the pulse runs restarts it from 1 ms.
    generator.update(first, true, false);
    for (int i = 0; i < 24; ++i) generator.process(1.f / 48000.f);
    generator.update(first, true, false);
    high = 0;
    for (int i = 0; i < 100; ++i) high += generator.process(1.f / 48000.f);
    EXPECT_GE(high, 48);
}

TEST(EOCMode, JsonAcceptsOnlyOptionIndices) {
    EOCMode mode;
    EXPECT_EQ(mode.getOptions(), (std::vector<std::string>{"On Repeat", "First", "Last"}));
    mode.setIndex(2);
    json_t* bad[] = {json_integer(3), json_integer(-1), json_real(1.0), json_string("x")};
    for (json_t* v : bad) {
        mode.dataFromJson(v);
        EXPECT_EQ(mode.index(), 2);
        json_decref(v);
    }
    json_t* zero = json_integer(0);
    mode.dataFromJson(zero);
    json_decref(zero);
    EXPECT_EQ(mode.index(), 0);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(SpindrelKnobMapping, LengthRoundsAndClamps) {
    struct Case {
        float x;
        unsigned expected;
    };
    for (const Case& c : {Case{1.f - 31.f, 1}, Case{32.f + 31.f, 32}, Case{1.49f, 1}, Case{1.5f, 2},
                          Case{16.5f, 17}, Case{-0.5f, 1}, Case{kNaN, 1}, Case{1e30f, 32}, Case{-1e30f, 1}})
        EXPECT_EQ(spindrelLength(c.x), c.expected) << c.x;
}

TEST(SpindrelKnobMapping, HitsAreAFractionOfTheLength) {
    EXPECT_EQ(spindrelHitCount(0.5f, 7), 4u);  // 3.5 rounds away from zero
    EXPECT_EQ(spindrelHitCount(0.375f, 8), 3u);
    EXPECT_EQ(spindrelHitCount(-0.2f, 8), 0u);
    EXPECT_EQ(spindrelHitCount(1.7f, 8), 8u);
    EXPECT_EQ(spindrelHitCount(kNaN, 8), 0u);
}

TEST(SpindrelKnobMapping, ShiftWrapsByTheLength) {
    EXPECT_EQ(spindrelShift(31.f, 10), 1u);
    EXPECT_EQ(spindrelShift(9.6f, 10), 0u);
    EXPECT_EQ(spindrelShift(40.f, 10), 1u);
    EXPECT_EQ(spindrelShift(-3.f, 10), 0u);
    EXPECT_EQ(spindrelShift(3.f, 1), 0u);
    EXPECT_EQ(spindrelShift(kNaN, 5), 0u);
}

TEST(SpindrelKnobMapping, VariationIsAFractionOfTheRow) {
    EXPECT_EQ(spindrelVariation(1.f, 9), 8u);
    EXPECT_EQ(spindrelVariation(0.7f, 1), 0u);
    EXPECT_EQ(spindrelVariation(0.5f, 9), 4u);
    EXPECT_EQ(spindrelVariation(2.f, 9), 8u);
    EXPECT_EQ(spindrelVariation(-1.f, 9), 0u);
    EXPECT_EQ(clampRounded(2.5f, 0, 3), 3u);
    EXPECT_EQ(clampRounded(-7.f, 0, 3), 0u);
}

json_t* parse(const char* text) {
    return json_loads(text, 0, nullptr);
}

TEST(SpindrelJson, ReadersTakeTheirTypesAndKeepMissingValues) {
    json_t* root = parse(
        R"({"i": 3, "r": 2.5, "s": "7", "t": true, "one": 1, "big": 1e300, "neg": -1,
          "wide": 4294967301})");
    float f = -1.f;
    json_load_real(root, "missing", &f);
    EXPECT_EQ(f, -1.f);
    json_load_real(root, "s", &f);
    EXPECT_EQ(f, -1.f);
    json_load_real(root, "i", &f);
    EXPECT_EQ(f, 3.f);
    json_load_real(root, "r", &f);
    EXPECT_EQ(f, 2.5f);
    json_load_real(root, "big", &f);
    EXPECT_EQ(f, std::numeric_limits<float>::max());

    bool b = true;
    json_load_bool(root, "missing", &b);
    EXPECT_TRUE(b);
    json_load_bool(root, "one", &b);
    EXPECT_FALSE(b) << "the integer 1 is not JSON true";
    json_load_bool(root, "t", &b);
    EXPECT_TRUE(b);

    unsigned u = 9;
    json_load_unsigned_int(root, "missing", &u);
    EXPECT_EQ(u, 9u);
    json_load_unsigned_int(root, "i", &u);
    EXPECT_EQ(u, 3u);
    json_load_unsigned_int(root, "neg", &u);
    EXPECT_EQ(u, 0xffffffffu);
    json_load_unsigned_int(root, "wide", &u);
    EXPECT_EQ(u, 5u);
    json_load_unsigned_int(root, "r", &u);
    EXPECT_EQ(u, 0u);
    json_decref(root);
}

}  // namespace
