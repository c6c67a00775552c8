#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "filters/HalfRateFilter.h"

namespace {

using vlk::filters::HalfRate::HalfRateFilter;
using zazivi::simd::lane;

std::unique_ptr<HalfRateFilter> makeFilter(int M, bool steep) {
    return std::make_unique<HalfRateFilter>(M, steep);
}

float productOfChain(const HalfRateFilter& f, int chainLane) {
    float p = 1.f;
    for (int j = 0; j < f.M; ++j) p *= lane(f.coefficients[j], chainLane);
    return p;
}

TEST(HalfRateFilter, LoadsTheSetOfItsOrderAndFamily) {
    auto steep = makeFilter(6, true);
    EXPECT_EQ(lane(steep->coefficients[0], 0), 0.036681503f);
    EXPECT_EQ(lane(steep->coefficients[0], 1), 0.13654763f);
    EXPECT_EQ(lane(steep->coefficients[5], 2), 0.96209455f);
    EXPECT_EQ(lane(steep->coefficients[5], 3), 0.9878164f);
    auto gentle = makeFilter(3, false);
    EXPECT_EQ(lane(gentle->coefficients[2], 0), 0.7727156f);
    EXPECT_EQ(lane(gentle->coefficients[3], 0), 0.f);
    for (bool s : {true, false}) {
        auto one = makeFilter(1, s);
        EXPECT_EQ(lane(one->coefficients[0], 0), 0.23647103f);
        EXPECT_EQ(lane(one->coefficients[0], 1), 0.71454215f);
    }
}

TEST(HalfRateFilter, StageCountFromSavedStateIsClamped) {
    EXPECT_EQ(makeFilter(9, true)->M, 6);
    EXPECT_EQ(makeFilter(0, true)->M, 1);
    EXPECT_EQ(makeFilter(-4, false)->M, 1);
    auto f = makeFilter(6, true);
    f->M = 100;
    f->load_coefficients();
    f->reset();
    EXPECT_EQ(f->M, 6);
}

TEST(HalfRateFilter, ConstantInputSettles) {
    for (int M : {1, 3, 6}) {
        for (bool steep : {true, false}) {
            auto d2 = makeFilter(M, steep), u2 = makeFilter(M, steep), same = makeFilter(M, steep);
            float L[16], R[16], oL[16], oR[16];
            for (int block = 0; block < 400; ++block) {
                for (int k = 0; k < 16; ++k) L[k] = 0.8f, R[k] = -0.3f;
                d2->process_block_D2(L, R, 16, oL, oR);
                EXPECT_NEAR(oL[7], 0.8f, block > 300 ? 1e-5f : 10.f);
                EXPECT_NEAR(oR[7], -0.3f, block > 300 ? 1e-5f : 10.f);
                u2->process_block_U2(L, R, oL, oR, 16);
                EXPECT_NEAR(oL[15], 0.4f, block > 300 ? 1e-5f : 10.f);
                same->process_block(L, R, 8);
                EXPECT_NEAR(L[7], 0.8f, block > 300 ? 1e-5f : 10.f);
            }
        }
    }
}

TEST(HalfRateFilter, DownPairsChainBOfTheEvenSampleWithChainAOfTheOdd) {
    for (int impulseAt : {0, 1}) {
        auto f = makeFilter(4, true);
        float L[16] = {}, R[16] = {};
        L[impulseAt] = 1.f;
        f->process_block_D2(L, R, 16);  // null outputs: written over the inputs
        const float expected = 0.5f * productOfChain(*f, impulseAt == 0 ? 1 : 0);
        EXPECT_FLOAT_EQ(L[0], expected);
        for (float r : R) EXPECT_EQ(r, 0.f);
        if (impulseAt == 1) {
            EXPECT_EQ(L[8], 0.f);  // the second half of the input is left as it was
            EXPECT_EQ(L[9], 0.f);
        }
    }
}

TEST(HalfRateFilter, FirstUpOutputIsHalfOfChainA) {
    auto f = makeFilter(6, true);
    float L[8] = {1.f}, R[8] = {-2.f}, oL[16], oR[16];
    f->process_block_U2(L, R, oL, oR, 16);
    EXPECT_FLOAT_EQ(oL[0], 0.5f * productOfChain(*f, 0));
    EXPECT_FLOAT_EQ(oR[0], -1.f * productOfChain(*f, 2));
}

// The filter written out sample by sample at the doubled rate: both chains of sections, each
// section's state kept per parity, chain A now plus chain B one sample earlier, halved.
struct DirectForm {
    explicit DirectForm(const HalfRateFilter& f) : M(f.M) {
        for (int j = 0; j < M; ++j) {
            a[0][j] = lane(f.coefficients[j], 0);
            a[1][j] = lane(f.coefficients[j], 1);
        }
    }
    float step(float in, bool flushTiny) {
        const auto flush = [&](float v) { return flushTiny && !(std::fabs(v) >= 1e-16f) ? 0.f : v; };
        float chain[2];
        for (int c = 0; c < 2; ++c) {
            float v = flush(in);
            for (int j = 0; j < M; ++j) {
                const float out = flush(x[c][j][parity] + a[c][j] * (v - y[c][j][parity]));
                x[c][j][parity] = v;
                y[c][j][parity] = out;
                v = out;
            }
            chain[c] = v;
        }
        parity ^= 1;
        const float out = 0.5f * (chain[0] + lastB);
        lastB = chain[1];
        return out;
    }
    int M, parity = 0;
    float a[2][HalfRateFilter::kMaxStages]{}, x[2][HalfRateFilter::kMaxStages][2]{},
        y[2][HalfRateFilter::kMaxStages][2]{}, lastB = 0.f;
};

TEST(HalfRateFilter, EveryRateMatchesTheDirectFormBitForBit) {
    // Doubling on its own keeps the odd samples' state at +0 and skips that half; a same-rate block
    // in between fills it, and the doubling that follows must carry it on. +0 entering +0 state is
    // skipped by doubling and halving alike: the +0 blocks at the start are, while the -0 blocks
    // and the silence after a signal must run the sections.
    const auto same = [](float got, float want) {
        return got == want && std::signbit(got) == std::signbit(want);
    };
    for (int M : {1, 4, 6}) {
        for (bool flushTiny : {false, true}) {
            auto f = makeFilter(M, true), h = makeFilter(M, true);
            DirectForm left(*f), right(*f), halvedLeft(*h), halvedRight(*h);
            int t = 0;
            const auto input = [&](int block, float scale) {
                ++t;
                if (block < 2 || block == 5 || (block >= 24 && block < 28)) return 0.f;
                if (block < 4) return -0.f;  // -0 from rest gives -0 through the sections
                return scale * (std::sin(0.21f * t) + 0.3f * std::cos(1.7f * t));
            };
            for (int block = 0; block < 40; ++block) {
                const int n = 2 + 2 * (block % 5);
                float L[16], R[16], oL[16], oR[16];
                const bool sameRate = block % 13 == 7;
                for (int k = 0; k < (sameRate ? n : n / 2); ++k) {
                    L[k] = input(block, 1.f);
                    R[k] = block >= 4 && block % 3 == 0 ? -0.f : input(block, -2e-17f);  // tiny values
                }
                if (sameRate) {
                    std::copy_n(L, n, oL);
                    std::copy_n(R, n, oR);
                    f->process_block(oL, oR, n);
                } else if (flushTiny) {
                    f->process_block_U2_flushing_tiny(L, R, oL, oR, n);
                } else {
                    f->process_block_U2(L, R, oL, oR, n);
                }
                for (int k = 0; k < n; ++k) {
                    const bool fed = sameRate || k % 2 == 0;
                    const float l = left.step(fed ? L[sameRate ? k : k / 2] : 0.f, flushTiny && !sameRate);
                    const float r = right.step(fed ? R[sameRate ? k : k / 2] : 0.f, flushTiny && !sameRate);
                    ASSERT_TRUE(same(oL[k], l)) << M << " " << block << " " << k << ": " << oL[k] << " " << l;
                    ASSERT_TRUE(same(oR[k], r)) << M << " " << block << " " << k << ": " << oR[k] << " " << r;
                }

                for (int k = 0; k < n; ++k) {
                    L[k] = input(block, 1.f);
                    R[k] = input(block, 3.f);
                }
                h->process_block_D2(L, R, n, oL, oR);
                for (int i = 0; i < n / 2; ++i) {
                    halvedLeft.step(L[2 * i], false);
                    halvedRight.step(R[2 * i], false);
                    const float l = halvedLeft.step(L[2 * i + 1], false);
                    const float r = halvedRight.step(R[2 * i + 1], false);
                    ASSERT_TRUE(same(oL[i], l)) << M << " " << block << " " << i << ": " << oL[i] << " " << l;
                    ASSERT_TRUE(same(oR[i], r)) << M << " " << block << " " << i << ": " << oR[i] << " " << r;
                }
            }
        }
    }
}

TEST(HalfRateFilter, SplitBlocksMatchOneLongBlock) {
    std::vector<float> inL(64), inR(64);
    for (int k = 0; k < 64; ++k) {
        inL[k] = std::sin(0.37f * k) + 0.1f * (k % 5);
        inR[k] = std::cos(0.11f * k);
    }
    {
        auto whole = makeFilter(6, true), split = makeFilter(6, true);
        float L[32], R[32], oL[16], oR[16], sL[16], sR[16];
        std::copy_n(inL.begin(), 32, L);
        std::copy_n(inR.begin(), 32, R);
        whole->process_block_D2(L, R, 32, oL, oR);
        split->process_block_D2(inL.data(), inR.data(), 16, sL, sR);
        split->process_block_D2(inL.data() + 16, inR.data() + 16, 16, sL + 8, sR + 8);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(oL[i], sL[i]);
            EXPECT_EQ(oR[i], sR[i]);
        }
    }
    {
        auto whole = makeFilter(5, false), split = makeFilter(5, false);
        float oL[64], oR[64], sL[64], sR[64];
        whole->process_block_U2(inL.data(), inR.data(), oL, oR, 64);
        split->process_block_U2(inL.data(), inR.data(), sL, sR, 32);
        split->process_block_U2(inL.data() + 16, inR.data() + 16, sL + 32, sR + 32, 32);
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(oL[i], sL[i]);
            EXPECT_EQ(oR[i], sR[i]);
        }
    }
    {
        auto whole = makeFilter(2, true), split = makeFilter(2, true);
        std::vector<float> wL = inL, wR = inR, sL = inL, sR = inR;
        whole->process_block(wL.data(), wR.data(), 64);
        for (int b = 0; b < 8; ++b) split->process_block(sL.data() + 8 * b, sR.data() + 8 * b, 8);
        EXPECT_EQ(wL, sL);
        EXPECT_EQ(wR, sR);
    }
}

TEST(HalfRateFilter, HalvingKeepsThePassbandAndRejectsWhatWouldAlias) {
    auto level = [](double cyclesPerInputSample) {
        auto f = makeFilter(6, true);
        double peak = 0;
        for (int block = 0; block < 200; ++block) {
            float L[16], R[16];
            for (int k = 0; k < 16; ++k) {
                L[k] = R[k] =
                    static_cast<float>(std::sin(2 * M_PI * cyclesPerInputSample * (16 * block + k)));
            }
            f->process_block_D2(L, R, 16);
            if (block > 100) {
                for (int i = 0; i < 8; ++i) peak = std::max(peak, std::fabs(static_cast<double>(L[i])));
            }
        }
        return peak;
    };
    EXPECT_NEAR(level(0.05), 1.0, 0.01);
    EXPECT_LT(level(0.35), 0.01);  // above the output's Nyquist rate: at least 40 dB down
}

TEST(HalfRateFilter, ZeroLengthBlockChangesNothing) {
    auto f = makeFilter(6, true);
    float L[16] = {0.5f}, R[16] = {0.25f}, o[16] = {};
    f->process_block_D2(L, R, 16);
    const auto before = *f;
    f->process_block_D2(L, R, 0);
    f->process_block_U2(L, R, o, o, 0);
    f->process_block(L, R, 0);
    const auto stateBytes =
        reinterpret_cast<const char*>(&f->M) - reinterpret_cast<const char*>(f->coefficients);
    EXPECT_EQ(0, std::memcmp(before.coefficients, f->coefficients, stateBytes));
}

}  // namespace
