#include "filters/TzmFilter.hpp"
#include "filters/TzmLanes.hpp"
#include "filters/TzmQuadUpsampler.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

namespace {

using Steps = std::array<tzm::Outputs3, 4>;

/** Filters' results in lanes, filter i in lane i; lanes without one read 0. */
tzm::LaneResults lanesOf(const std::array<const Steps*, 4>& r) {
    static const Steps kNone{};
    const auto at = [&](int i) -> const Steps& { return r[i] ? *r[i] : kNone; };
    tzm::LaneResults out;
    for (int t = 0; t < 4; ++t) {
        out.lowpass[t] = _mm_setr_ps(at(0)[t].lowpass, at(1)[t].lowpass, at(2)[t].lowpass, at(3)[t].lowpass);
        out.bandpass[t] =
            _mm_setr_ps(at(0)[t].bandpass, at(1)[t].bandpass, at(2)[t].bandpass, at(3)[t].bandpass);
        out.highpass[t] =
            _mm_setr_ps(at(0)[t].highpass, at(1)[t].highpass, at(2)[t].highpass, at(3)[t].highpass);
    }
    return out;
}

/** One channel alone: up-sampled in lane 0, filtered at the 4x rate and down-sampled. */
struct OneChannel {
    tzm::Channel ch;
    tzm::QuadUpsampler up;

    explicit OneChannel(const tzm::Constants& c, float fs = 48000.f) {
        ch.reset();
        ch.setSampleRate(fs);
        ch.filter.constants = &c;
    }

    tzm::Channel::Results process(float x, float g, const tzm::H1Coeffs& h, float k, int mask, float mix,
                                  float gain, float hpGain, bool track) {
        __m128 xs[4];
        up.process(_mm_set1_ps(x), xs);
        Steps r;
        for (int t = 0; t < 4; ++t) r[t] = ch.filter.process(_mm_cvtss_f32(xs[t]), g, h, k);
        const tzm::LaneResults lanes = lanesOf({&r, nullptr, nullptr, nullptr});
        if (track) ch.track(_mm_cvtss_f32(tzm::Channel::lowpassLevels(lanes)));
        tzm::Channel::Results out;
        const tzm::Channel::Finishing f{&ch, mask, &out};
        tzm::Channel::finish(std::span(&f, 1), lanes, mix, gain, hpGain);
        return out;
    }
};

const tzm::H1Coeffs kRest = {0.9f, -0.9f, -0.99f};

TEST(TzmFilter, ApproximationsMatchTheirFunctions) {
    for (float t : {-2.9f, -1.f, 0.1f, 0.7f, 2.5f}) {
        EXPECT_NEAR(tzm::tanhApprox(t), std::tanh(t), 0.02) << t;  // a rough, cheap fit
        EXPECT_NEAR(tzm::tanhRatio(t), tzm::tanhApprox(t) / t, 1e-6) << t;
    }
    EXPECT_EQ(tzm::tanhApprox(5.f), 1.f);
    EXPECT_EQ(tzm::tanhRatio(-6.f), 1.f / 6.f);
    EXPECT_NEAR(std::tan(float(M_PI) * 24000.f / (4.f * 48000.f)), 0.41421f, 1e-5);
}

TEST(TzmFilter, LargeInputStaysOnTheRails) {
    for (const tzm::Constants* c : {&tzm::kBritish, &tzm::kBritishNew, &tzm::kGerman}) {
        tzm::TzmFilter f;
        f.constants = c;
        for (int i = 0; i < 20000; ++i) {
            tzm::Outputs3 o = f.process(i % 64 < 32 ? 200.f : -200.f, 0.3f, kRest, 0.02f);
            ASSERT_LE(o.highpass, c->railPositive);
            ASSERT_GE(o.highpass, -c->railNegative);
            ASSERT_LE(f.s1, c->railPositive);
            ASSERT_GE(f.s1, -c->railNegative);
            ASSERT_LE(f.s2, c->railPositive);
            ASSERT_GE(f.s2, -c->railNegative);
        }
    }
}

TEST(TzmChannel, MaskZeroStillAdvancesAndOutputsStayBounded) {
    OneChannel v(tzm::kBritish);
    tzm::Channel::Results r = v.process(1.f, 0.05f, kRest, 0.f, 0, 0.f, 2.5f, 1.f, true);
    for (float x : r) EXPECT_EQ(x, 0.f);
    EXPECT_NE(v.ch.filter.s1, 0.f);
    EXPECT_GT(v.ch.envelope, 0.f);
    for (int i = 0; i < 4800; ++i) {
        r = v.process(i % 20 < 10 ? 50.f : -50.f, 0.2f, kRest, 0.f, 15, 0.5f, 2.5f, 1.f, false);
        for (float x : r) ASSERT_LE(std::fabs(x), 11.7f);
    }
}

TEST(TzmChannel, ARestartedOutputStartsFromSilence) {
    OneChannel a(tzm::kGerman);
    OneChannel b(tzm::kGerman);
    for (int i = 0; i < 2000; ++i) {
        float x = std::sin(0.05f * i);
        a.process(x, 0.05f, kRest, 0.f, 1, 0.f, 2.f, 1.f, false);
        b.process(x, 0.05f, kRest, 0.f, 3, 0.f, 2.f, 1.f, false);
    }
    // a's bandpass starts now: its first sample comes from an empty decimator, b's from history.
    float x = std::sin(0.05f * 2000);
    float fresh = a.process(x, 0.05f, kRest, 0.f, 3, 0.f, 2.f, 1.f, false)[tzm::Channel::BANDPASS];
    float kept = b.process(x, 0.05f, kRest, 0.f, 3, 0.f, 2.f, 1.f, false)[tzm::Channel::BANDPASS];
    EXPECT_LT(std::fabs(fresh), 0.05f * std::fabs(kept));
}

TEST(TzmChannel, DcAtTheInputDecays) {
    OneChannel v(tzm::kBritishNew);
    float lp = 0.f;
    for (int i = 0; i < 48000; ++i) lp = v.process(1.f, 0.05f, kRest, 0.f, 1, 0.f, 1.f, 1.f, false)[0];
    EXPECT_LT(std::fabs(lp), 1e-3f);
}

// A channel's outputs do not depend on the channels beside it: channel 2 among four busy ones,
// up-sampled in one quad and finished in one group, against channel 2 alone, through outputs that
// start midway and the denormal mix knob's short cut.
TEST(TzmChannel, AChannelGivesTheSameBitsAloneAsAmongOthers) {
    tzm::QuadUpsampler busyUp, aloneUp;
    std::array<tzm::Channel, 4> busy;
    tzm::Channel alone;
    for (tzm::Channel* ch : {&busy[0], &busy[1], &busy[2], &busy[3], &alone}) {
        ch->setSampleRate(48000.f);
        ch->filter.constants = &tzm::kGermanNew;
    }
    for (int n = 0; n < 3000; ++n) {
        const float mix = n < 2000 ? 1e-40f : 0.3f;
        std::array<float, 4> x;
        for (int i = 0; i < 4; ++i) x[i] = (3.f + 4.f * float(i)) * std::sin(0.01f * float(n * (i + 1)));
        __m128 up[4], upAlone[4];
        busyUp.process(_mm_setr_ps(x[0], x[1], x[2], x[3]), up);
        aloneUp.process(_mm_setr_ps(0.f, 0.f, x[2], 0.f), upAlone);
        std::array<Steps, 4> r;
        Steps rAlone;
        for (int t = 0; t < 4; ++t) {
            alignas(16) float lanes[4], lanesAlone[4];
            _mm_store_ps(lanes, up[t]);
            _mm_store_ps(lanesAlone, upAlone[t]);
            ASSERT_EQ(std::bit_cast<uint32_t>(lanes[2]), std::bit_cast<uint32_t>(lanesAlone[2]));
            for (int i = 0; i < 4; ++i) r[i][t] = busy[i].filter.process(lanes[i], 0.2f, kRest, 0.1f);
            rAlone[t] = alone.filter.process(lanesAlone[2], 0.2f, kRest, 0.1f);
        }
        // Each channel its own mask; channel 2's bandpass and mix start at sample 1000.
        std::array<tzm::Channel::Results, 4> out;
        std::array<tzm::Channel::Finishing, 4> group;
        for (int i = 0; i < 4; ++i) group[i] = {&busy[i], i == 2 ? (n < 1000 ? 5 : 15) : 15 - i, &out[i]};
        tzm::Channel::finish(group, lanesOf({&r[0], &r[1], &r[2], &r[3]}), mix, 2.f, 0.37f);
        tzm::Channel::Results outAlone;
        const tzm::Channel::Finishing one{&alone, group[2].mask, &outAlone};
        tzm::Channel::finish(std::span(&one, 1), lanesOf({&rAlone, nullptr, nullptr, nullptr}), mix, 2.f,
                             0.37f);
        for (int o = 0; o < tzm::Channel::NUM_OUTPUTS; ++o)
            ASSERT_EQ(std::bit_cast<uint32_t>(out[2][o]), std::bit_cast<uint32_t>(outAlone[o]))
                << "output " << o << " sample " << n;
    }
}

// Four filters in lanes against one at a time, step by step and a host sample at a time, each lane
// with its own controls, driven hard enough to reach the rails, the diode's exponential range and
// the second Newton step.
TEST(TzmLanes, FourLanesMatchOneFilterBitForBit) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.f, 1.f);
    for (const tzm::Constants* c : {&tzm::kBritishNew, &tzm::kBritish, &tzm::kGermanNew}) {
        std::array<tzm::TzmFilter, 4> lanes, single, sampled;
        std::array<tzm::TzmFilter*, 4> filters;
        for (int i = 0; i < 4; ++i) {
            lanes[i].constants = single[i].constants = sampled[i].constants = c;
            filters[i] = &lanes[i];
        }
        for (int n = 0; n < 4000; ++n) {
            std::array<tzm::LaneInput, 4> in;
            for (int i = 0; i < 4; ++i) {
                const float level = i == 0 ? 0.01f : (i == 3 ? 40.f : 4.f);
                for (float& x : in[i].x) x = level * (2.f * u(rng) - 1.f);
                in[i].g = 0.005f + 0.6f * u(rng);
                in[i].k = 1.5f * u(rng) - 0.3f;
                in[i].h = {0.2f + 0.7f * u(rng), -0.9f * u(rng), -0.99f + 0.5f * u(rng)};
            }
            std::array<std::array<tzm::Outputs3, 4>, 4> out;
            tzm::processLanes(filters, in, out);
            for (int i = 0; i < 4; ++i) {
                const float xs[4] = {in[i].x[0], in[i].x[1], in[i].x[2], in[i].x[3]};
                tzm::Outputs3 sample[4];
                sampled[i].processSample(xs, in[i].g, in[i].h, in[i].k, sample);
                for (int t = 0; t < 4; ++t) {
                    const tzm::Outputs3 r = single[i].process(in[i].x[t], in[i].g, in[i].h, in[i].k);
                    ASSERT_EQ(std::bit_cast<uint32_t>(r.lowpass), std::bit_cast<uint32_t>(sample[t].lowpass));
                    ASSERT_EQ(std::bit_cast<uint32_t>(r.bandpass),
                              std::bit_cast<uint32_t>(sample[t].bandpass));
                    ASSERT_EQ(std::bit_cast<uint32_t>(r.highpass),
                              std::bit_cast<uint32_t>(sample[t].highpass));
                    ASSERT_EQ(std::bit_cast<uint32_t>(r.lowpass), std::bit_cast<uint32_t>(out[i][t].lowpass));
                    ASSERT_EQ(std::bit_cast<uint32_t>(r.bandpass),
                              std::bit_cast<uint32_t>(out[i][t].bandpass));
                    ASSERT_EQ(std::bit_cast<uint32_t>(r.highpass),
                              std::bit_cast<uint32_t>(out[i][t].highpass))
                        << "lane " << i << " step " << n;
                }
            }
        }
    }
}

}  // namespace
