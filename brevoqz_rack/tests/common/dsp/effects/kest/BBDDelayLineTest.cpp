// The bucket-brigade delay line: its clock, its buckets and its two filter banks.
#include "dsp/effects/kest/BBDDelayLine.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

namespace {

using kestdsp::bbd::Complex4;
using zazivi::simd::lane;

template <int N>
std::unique_ptr<BBDDelayLine<N>> preparedLine(double rate = 48000.0) {
    auto line = std::make_unique<BBDDelayLine<N>>();
    line->prepare(rate);
    return line;
}

template <int N>
std::vector<float> impulseResponse(BBDDelayLine<N>& line, int samples, int at = 0) {
    std::vector<float> y;
    for (int i = 0; i < samples; ++i) y.push_back(line.process(i == at ? 1.f : 0.f));
    return y;
}

/** FNV-1a over the bits of every sample. */
uint64_t digest(const std::vector<float>& y) {
    zazivi::testing::FloatBitsDigest h(1469598103934665603ull);  // the start it was recorded from
    for (float v : y) h.addBytesOf(v);
    return h.value();
}

size_t peak(const std::vector<float>& y) {
    size_t best = 0;
    for (size_t i = 0; i < y.size(); ++i)
        if (std::fabs(y[i]) > std::fabs(y[best])) best = i;
    return best;
}

TEST(BBDDelayLine, DirectGainIsTheSameForEveryStageCountAndRate) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        EXPECT_FLOAT_EQ(preparedLine<128>(rate)->directGain, -2.6070452f) << rate;
        EXPECT_FLOAT_EQ(preparedLine<4096>(rate)->directGain, -2.6070452f) << rate;
    }
    BBDDelayLine<256> fresh;  // before prepare
    EXPECT_EQ(fresh.directGain, 1.f);
    EXPECT_EQ(fresh.inputBank, nullptr);
}

TEST(BBDDelayLine, DelayWithoutAFinitePositivePeriodRunsOneTickASample) {
    auto line = preparedLine<512>();
    const float T = line->samplePeriod;
    const float inf = std::numeric_limits<float>::infinity();
    for (float d : {0.f, -0.01f, inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
        line->setDelay(d);
        EXPECT_EQ(line->tickPeriod, T) << d;
    }
    line->setDelay(0.01f);
    EXPECT_EQ(line->tickPeriod, 1.f / (1024.f / 0.01f));
    // Shorter than 2N / (4096 fs): the floor of one 4096th of a sample period.
    line->setDelay(1024.f / (4096.f * 48000.f) * 0.5f);
    EXPECT_EQ(line->tickPeriod, T * 0.000244140625f);
}

TEST(BBDDelayLine, OneTickASampleReadsABucket2NMinus1SamplesAfterItsWrite) {
    // Untuned banks: zero poles and gains, tick gains of 1 turned by rotations of angle 0; the input
    // bank's state is the last input, which a write tick (even samples) stores four times over.
    auto line = preparedLine<128>();
    line->setDelay(0.f);
    const auto y = impulseResponse(*line, 600, 1);
    for (int i = 0; i < 2 * 128 + 1; ++i) ASSERT_EQ(y[i], 0.f) << i;
    EXPECT_NEAR(y[2 * 128 + 1], 4.f * (4.f - 2.6070452f), 1e-3f);
    EXPECT_EQ(line->bucketIndex, (600u / 2) % 128);
}

TEST(BBDDelayLine, BucketIndexWrapsOnTheWriteTick) {
    auto line = preparedLine<128>();
    line->setDelay(0.f);
    for (int i = 0; i < 2 * 127 + 1; ++i) line->process(0.f);  // 128 writes, 127 reads
    EXPECT_EQ(line->bucketIndex, 0u);
    EXPECT_FALSE(line->writeTickNext);
}

TEST(BBDDelayLine, ConstantBucketsGiveTheDirectTermAlone) {
    auto line = preparedLine<256>();
    line->setFilterFreq(8000.f);
    line->setDelay(0.004f);
    for (float& b : line->buckets) b = 0.3f;
    line->lastBucketValue = 0.3f;
    line->inputBank->state = {};  // nothing new reaches the buckets
    for (int i = 0; i < 50; ++i) EXPECT_EQ(line->process(0.f), line->directGain * 0.3f) << i;
}

TEST(BBDDelayLine, RetuningAtTickTimeZeroStartsFromTheBaseGains) {
    auto line = preparedLine<1024>();
    line->setFilterFreq(12000.f);
    const auto& in = *line->inputBank;
    const auto& out = *line->outputBank;
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(lane(in.tickGain.re, k), lane(in.baseGain.re, k));
        EXPECT_EQ(lane(in.tickGain.im, k), lane(in.baseGain.im, k));
        const Complex4 z = out.baseGain * out.discretePoles;
        EXPECT_NEAR(lane(out.tickGain.re, k), lane(z.re, k), 1e-5f * std::fabs(lane(z.re, k)) + 1e-6f);
        EXPECT_NEAR(lane(out.tickGain.im, k), lane(z.im, k), 1e-5f * std::fabs(lane(z.im, k)) + 1e-6f);
        // The discrete poles lie inside the unit circle, their angles those of exp(factor p T).
        const float r = std::hypot(lane(in.discretePoles.re, k), lane(in.discretePoles.im, k));
        EXPECT_LT(r, 1.f);
        EXPECT_NEAR(lane(in.poleAngles, k),
                    std::atan2(lane(in.discretePoles.im, k), lane(in.discretePoles.re, k)), 1e-6f);
    }
}

TEST(BBDDelayLine, RotationIsTheUnitPhasorOfAngleTimesStep) {
    // The rational sine and cosine after reduction to [-pi, pi], close to the library functions.
    for (float theta : {0.f, 0.3f, -1.2f, 3.f, 7.5f, -20.f}) {
        const Complex4 r = kestdsp::bbd::unitRotation(_mm_set1_ps(theta));
        EXPECT_NEAR(lane(r.re, 0), std::cos(theta), 1e-4f) << theta;
        EXPECT_NEAR(lane(r.im, 0), std::sin(theta), 1e-4f) << theta;
    }
}

// The rotation is kept while theta + pi stays the same float: whatever path its angle takes (creeping,
// jumping, back again, NaN), it is the one unitRotation gives, bit for bit.
TEST(BBDDelayLine, KeptRotationIsAlwaysTheFreshOne) {
    const auto bits = [](const Complex4& c) {
        alignas(16) float v[8];
        _mm_store_ps(v, c.re);
        _mm_store_ps(v + 4, c.im);
        return std::vector<uint32_t>(reinterpret_cast<uint32_t*>(v), reinterpret_cast<uint32_t*>(v) + 8);
    };
    kestdsp::bbd::TickRotation kept;
    const __m128 angles = _mm_setr_ps(-0.91f, 0.91f, -2.73f, 2.73f);
    std::vector<float> steps;
    for (int i = 0; i < 3000; ++i) steps.push_back(1.2e-5f + 1e-9f * static_cast<float>(i));  // creeping
    for (float s : {3e-4f, 1.2e-5f, 0.f, -4e-6f, std::numeric_limits<float>::quiet_NaN(), 1.2e-5f})
        steps.push_back(s);
    int changes = 0;
    for (float step : steps) {
        const __m128 theta = _mm_mul_ps(angles, _mm_set1_ps(step));
        const auto before = bits(kept.value);
        kept.follow(theta);
        changes += bits(kept.value) != before;
        ASSERT_EQ(bits(kept.value), bits(kestdsp::bbd::unitRotation(theta))) << step;
    }
    EXPECT_LT(changes, 100);  // the creep alone moves theta + pi only now and then
    // A line that took another's clock and then sets its own delay gets its own rotation.
    auto a = preparedLine<128>(), b = preparedLine<128>(), fresh = preparedLine<128>();
    for (auto* l : {a.get(), b.get(), fresh.get()}) l->setFilterFreq(9000.f);
    a->setDelay(0.001f);
    b->setDelay(0.003f);
    b->followClockOf(*a);
    b->setDelay(0.003f);
    fresh->setDelay(0.003f);
    EXPECT_EQ(bits(b->inputBank->tickRotation.value), bits(fresh->inputBank->tickRotation.value));
    EXPECT_EQ(bits(b->outputBank->tickRotation.value), bits(fresh->outputBank->tickRotation.value));
}

TEST(BBDDelayLine, TunedLineDelaysAnImpulseByTheSetTime) {
    struct Case {
        float delaySeconds;
        double rate;
    };
    for (auto c : {Case{0.005f, 48000.0}, Case{0.02f, 48000.0}, Case{0.005f, 96000.0}}) {
        auto line = preparedLine<512>(c.rate);
        line->setFilterFreq(10000.f);
        line->setDelay(c.delaySeconds);
        const auto y = impulseResponse(*line, static_cast<int>(0.05 * c.rate));
        const double expected = c.delaySeconds * c.rate;
        EXPECT_NEAR(static_cast<double>(peak(y)), expected, 0.1 * expected + 4) << c.delaySeconds;
        for (float v : y) ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(BBDDelayLine, ClockPhaseCarriesAcrossSamples) {
    auto line = preparedLine<256>();
    line->setFilterFreq(10000.f);
    line->setDelay(256.f * 2.f / 48000.f * 0.4f);  // 2.5 ticks a sample
    for (int i = 0; i < 4; ++i) {
        line->process(0.f);
        EXPECT_GE(line->tickTime, 0.f);
        EXPECT_LT(line->tickTime, line->tickPeriod);
    }
    EXPECT_EQ(line->bucketIndex, 5u);  // ten ticks in four samples: five writes
}

// Everything but the library's complex exponentials is the same arithmetic on both targets: with the
// banks' tuning written directly, a swept delay gives the same bits everywhere.
TEST(BBDDelayLine, SweptLineComputesTheSameBitsOnEveryTarget) {
    auto line = preparedLine<256>();
    auto& in = *line->inputBank;
    auto& out = *line->outputBank;
    in.discretePoles = {_mm_setr_ps(0.31f, 0.31f, 0.62f, 0.62f), _mm_setr_ps(-0.4f, 0.4f, -0.55f, 0.55f)};
    out.discretePoles = {_mm_setr_ps(0.33f, 0.33f, 0.6f, 0.6f), _mm_setr_ps(-0.38f, 0.38f, -0.5f, 0.5f)};
    in.poleAngles = _mm_setr_ps(-0.91f, 0.91f, -0.73f, 0.73f);
    out.poleAngles = _mm_setr_ps(-0.86f, 0.86f, -0.69f, 0.69f);
    in.tickGain = {_mm_setr_ps(0.2f, 0.2f, -0.1f, -0.1f), _mm_setr_ps(0.05f, -0.05f, 0.3f, -0.3f)};
    out.tickGain = {_mm_setr_ps(-0.7f, -0.7f, 0.4f, 0.4f), _mm_setr_ps(0.2f, -0.2f, 0.6f, -0.6f)};
    uint32_t state = 12345;
    std::vector<float> y;
    for (int i = 0; i < 4000; ++i) {
        state = state * 1664525u + 1013904223u;
        const float x = static_cast<float>(state >> 8) * (1.f / 16777216.f) - 0.5f;
        const float sweep = std::fabs(static_cast<float>(i % 2000) / 1000.f - 1.f);
        line->setDelay(0.0005f + 0.004f * sweep);
        y.push_back(line->process(x));
    }
    for (float v : y) ASSERT_TRUE(std::isfinite(v));
    EXPECT_TRUE(zazivi::testing::matchesPinned("bbd/delay-line", digest(y)));
}

// A twin that follows a line's clock shares its walk through the ticks and, retuned with the line,
// its tick gains: both come out as each would alone, bit for bit, and a twin out of step (here a
// sample ahead) still gets its own walk and its own gains.
TEST(BBDDelayLine, TwinsSharingAWalkGiveWhatEachGivesAlone) {
    auto line = preparedLine<128>(), twin = preparedLine<128>();
    auto lineAlone = preparedLine<128>(), twinAlone = preparedLine<128>();
    for (auto* l : {line.get(), twin.get(), lineAlone.get(), twinAlone.get()}) l->setFilterFreq(9000.f);
    uint32_t state = 777;
    for (int i = 0; i < 3000; ++i) {
        if (i == 2000) twin->process(0.f), twinAlone->process(0.f);  // out of step from here on
        if (i % 64 == 0) {
            const float cutoff = 7000.f + 3000.f * std::sin(0.005f * static_cast<float>(i));
            line->setFilterFreqWithTwin(cutoff, *twin);
            lineAlone->setFilterFreq(cutoff);
            twinAlone->setFilterFreq(cutoff);
        }
        state = state * 1664525u + 1013904223u;
        const float x = static_cast<float>(state >> 8) * (1.f / 16777216.f) - 0.5f;
        const float delay = 0.002f + 0.001f * std::sin(0.01f * static_cast<float>(i));
        for (auto* l : {line.get(), lineAlone.get()}) l->setDelay(delay);
        twin->followClockOf(*line);
        twinAlone->followClockOf(*lineAlone);
        float out, twinOut;
        line->processWithTwin(x, *twin, -0.5f * x, out, twinOut);
        ASSERT_EQ(out, lineAlone->process(x)) << i;
        ASSERT_EQ(twinOut, twinAlone->process(-0.5f * x)) << i;
    }
    EXPECT_EQ(twin->tickTime, twinAlone->tickTime);
    EXPECT_EQ(std::memcmp(twin->buckets, twinAlone->buckets, sizeof twin->buckets), 0);
}

// A twin once in step stays in step while it follows the line's clock, through a swept delay and
// retunes of both to one cut-off, so the shared walk without the test gives what each gives alone;
// so does a walk in runs of eight samples that brings the twin's clock up only after each run.
TEST(BBDDelayLine, TwinInStepStaysInStepWhileItFollowsTheClock) {
    auto line = preparedLine<256>(), twin = preparedLine<256>();
    auto runLine = preparedLine<256>(), runTwin = preparedLine<256>();
    auto lineAlone = preparedLine<256>(), twinAlone = preparedLine<256>();
    uint32_t state = 4242;
    for (int i = 0; i < 3000; ++i) {
        if (i % 32 == 0) {
            const float cutoff = 6000.f + 2000.f * std::sin(0.003f * static_cast<float>(i));
            line->setFilterFreqWithTwin(cutoff, *twin);
            runLine->setFilterFreqWithTwin(cutoff, *runTwin);
            for (auto* l : {lineAlone.get(), twinAlone.get()}) l->setFilterFreq(cutoff);
        }
        state = state * 1664525u + 1013904223u;
        const float x = static_cast<float>(state >> 8) * (1.f / 16777216.f) - 0.5f;
        const float delay = 0.003f + 0.0025f * std::sin(0.002f * static_cast<float>(i));
        for (auto* l : {line.get(), runLine.get(), lineAlone.get()}) l->setDelay(delay);
        twin->followClockOf(*line);
        twinAlone->followClockOf(*lineAlone);
        ASSERT_TRUE(line->inStepWith(*twin)) << i;
        float out, twinOut, runOut, runTwinOut;
        line->processInStepWith(x, *twin, -0.5f * x, out, twinOut);
        if (i % 8 == 0) {
            runTwin->followClockOf(*runLine);
            ASSERT_TRUE(runLine->processWithTwin(x, *runTwin, -0.5f * x, runOut, runTwinOut)) << i;
        } else {
            runLine->walkWithTwin(x, *runTwin, -0.5f * x, runOut, runTwinOut);
        }
        if (i % 8 == 7) {
            runTwin->followClockOf(*runLine);
            runLine->catchUpTwin(*runTwin);
        }
        const float aloneOut = lineAlone->process(x), twinAloneOut = twinAlone->process(-0.5f * x);
        ASSERT_EQ(out, aloneOut) << i;
        ASSERT_EQ(twinOut, twinAloneOut) << i;
        ASSERT_EQ(runOut, aloneOut) << i;
        ASSERT_EQ(runTwinOut, twinAloneOut) << i;
    }
}

}  // namespace
