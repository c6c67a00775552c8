#pragma once
// A bucket-brigade device of N stages. Audio passes the input filter bank, is sampled into a ring of
// N buckets at the clock's write ticks and read back at the read ticks between them; the read-out
// staircase returns to the engine's sample grid through the output filter bank and a direct term.
// The clock is free of the engine rate: within one engine sample the line runs every tick that falls
// into it, so the delay sweeps smoothly. Times (tickTime, tickPeriod, the banks' steps) are seconds.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "dsp/effects/kest/BBDFilterBanks.h"

template <int N>
class BBDDelayLine {
  public:
    static_assert(N > 0 && (N & (N - 1)) == 0, "a power of two: the ring wraps by a mask");
    static constexpr int stages = N;

    /** Resets the line for a sample rate; the first call creates both banks. Runs before anything else. */
    void prepare(double sampleRateHz) {
        sampleRate = static_cast<float>(sampleRateHz);
        samplePeriod = 1.f / sampleRate;
        tickPeriod = samplePeriod;
        bucketIndex = 0;
        lastBucketValue = 0.f;
        for (float& b : buckets) b = 0.f;
        tickTime = 0.f;
        writeTickNext = true;
        if (!inputBank) inputBank = std::make_unique<kestdsp::bbd::InputFilterBank>();
        if (!outputBank) outputBank = std::make_unique<kestdsp::bbd::OutputFilterBank>();
        inputBank->prepare(samplePeriod);
        outputBank->prepare(samplePeriod);
        directGain = -kestdsp::bbd::sumLanes(outputBank->residueRatios.re);
    }

    /** Retunes both banks and their tick gains for the current clock phase. Out of line, as it runs
     * once in four blocks: inlined it left the compiler no room to inline a line's per-sample step. */
    [[gnu::noinline]] void setFilterFreq(float cutoffHz) {
        tuneBanks(cutoffHz);
        setTickGainsForPhase();
    }

    /**
     * setFilterFreq for this line and for a twin that follows its clock (followClockOf). The tick
     * gains a retune sets depend on the banks' tuning (the cut-off and the rate) and the clock phase
     * alone, so a twin tuned alike and in phase takes this line's gains instead of working out the
     * banks' powers again; its input bank still rescales its own state to the new cut-off. Out of
     * line as setFilterFreq is.
     */
    [[gnu::noinline]] void setFilterFreqWithTwin(float cutoffHz, BBDDelayLine& twin) {
        setFilterFreq(cutoffHz);
        twin.tuneBanks(cutoffHz);
        if (!tunedAndPhasedAs(twin)) {
            twin.setTickGainsForPhase();
            return;
        }
        twin.inputBank->tickGain = inputBank->tickGain;
        twin.outputBank->tickGain = outputBank->tickGain;
    }

    /** The clock for a delay in seconds; a delay without a finite positive period runs one tick a sample. */
    void setDelay(float delaySeconds) {
        const float rate = static_cast<float>(2 * N) / delaySeconds;
        const float period = 1.f / rate;
        // Both finite and positive here, where the larger of the two is fmax's answer without its call.
        if (std::isfinite(period) && period > 0.f)
            tickPeriod = std::max(period, samplePeriod * kShortestTickFraction);
        else
            tickPeriod = samplePeriod;
        inputBank->set_delta(2.f * tickPeriod);
        outputBank->set_delta(2.f * tickPeriod);
    }

    /** The clock of another line of the same rate and cut-off, as setDelay with its delay would make
     * it, without working the rotations out again. */
    void followClockOf(const BBDDelayLine& other) {
        tickPeriod = other.tickPeriod;
        inputBank->tickRotation = other.inputBank->tickRotation;
        outputBank->tickRotation = other.outputBank->tickRotation;
    }

    /** One engine sample through the line. */
    float process(float u) {
        TickState line(*this);
        kestdsp::bbd::Complex4 accumulator;
        runTicks(
            [&] {
                line.advanceInputGain();
                buckets[line.index] = bucketValue(line.inputGain, line.state);
                line.index = nextBucket(line.index);
            },
            [&] {
                line.advanceOutputGain();
                readInto(accumulator, line.outputGain, buckets[line.index], line.last);
            });
        line.storeInto(*this);
        tickTime -= samplePeriod;
        inputBank->update(u);
        return directGain * lastBucketValue + kestdsp::bbd::sumLanes(accumulator.re);
    }

    /**
     * One engine sample through this line and through its twin, a line that has followed its clock
     * and cut-off ever since both were prepared: the two tick at the same moments with equal tick
     * gains and differ only in what they hold. Both then share one walk through the ticks, and the
     * twin ends as its own process would leave it. A twin out of step goes through its own process.
     * Returns whether the twin was in step.
     */
    bool processWithTwin(float u, BBDDelayLine& twin, float twinU, float& out, float& twinOut) {
        if (!inStepWith(twin)) {
            out = process(u);
            twinOut = twin.process(twinU);
            return false;
        }
        processInStepWith(u, twin, twinU, out, twinOut);
        return true;
    }

    /**
     * processWithTwin for a twin known to be in step. A twin that was in step for the last sample and
     * has followed this line's clock since (followClockOf) is in step again: the shared walk left it
     * with this line's tick time, turn, bucket and tick gains.
     */
    void processInStepWith(float u, BBDDelayLine& twin, float twinU, float& out, float& twinOut) {
        walkWithTwin(u, twin, twinU, out, twinOut);
        catchUpTwin(twin);
    }

    /**
     * processInStepWith without its last step: the twin's buckets, state and outputs move on, while
     * its clock (tick time, turn, bucket, tick gains) stays where it was, unread by the walk. A run
     * of samples for a twin in step, none of which follows this line's clock either, needs the clock
     * brought up once after its last sample: followClockOf, then catchUpTwin.
     */
    void walkWithTwin(float u, BBDDelayLine& twin, float twinU, float& out, float& twinOut) {
        using kestdsp::bbd::Complex4;
        TickState line(*this);
        const Complex4 twinState = twin.inputBank->state;
        float twinLast = twin.lastBucketValue;
        Complex4 accumulator, twinAccumulator;
        runTicks(
            [&] {
                line.advanceInputGain();
                const Complex4& g = line.inputGain;
                buckets[line.index] = bucketValue(g, line.state);
                twin.buckets[line.index] = bucketValue(g, twinState);
                line.index = nextBucket(line.index);
            },
            [&] {
                line.advanceOutputGain();
                const Complex4& g = line.outputGain;
                readInto(accumulator, g, buckets[line.index], line.last);
                readInto(twinAccumulator, g, twin.buckets[line.index], twinLast);
            });
        line.storeInto(*this);
        twin.lastBucketValue = twinLast;
        tickTime -= samplePeriod;
        inputBank->update(u);
        twin.inputBank->update(twinU);
        out = directGain * lastBucketValue + kestdsp::bbd::sumLanes(accumulator.re);
        twinOut = twin.directGain * twin.lastBucketValue + kestdsp::bbd::sumLanes(twinAccumulator.re);
    }

    /** Gives a twin that shared this line's walk the tick time, turn, bucket and tick gains it left. */
    void catchUpTwin(BBDDelayLine& twin) const {
        twin.tickTime = tickTime;
        twin.writeTickNext = writeTickNext;
        twin.bucketIndex = bucketIndex;
        twin.inputBank->tickGain = inputBank->tickGain;
        twin.outputBank->tickGain = outputBank->tickGain;
    }

    /**
     * What the ticks of one engine sample read and change, held in locals for the walk: the bucket
     * stores could otherwise alias the banks' fields and send every tick back to memory for the
     * gains, rotations and state. The arithmetic is the banks' own advanceGain.
     */
    struct TickState {
        explicit TickState(const BBDDelayLine& l)
            : inputGain(l.inputBank->tickGain),
              inputRotation(l.inputBank->tickRotation.value),
              state(l.inputBank->state),
              outputGain(l.outputBank->tickGain),
              outputRotation(l.outputBank->tickRotation.value),
              index(l.bucketIndex),
              last(l.lastBucketValue) {}
        void advanceInputGain() { inputGain = inputRotation * inputGain; }
        void advanceOutputGain() { outputGain = outputRotation * outputGain; }
        void storeInto(BBDDelayLine& l) const {
            l.inputBank->tickGain = inputGain;
            l.outputBank->tickGain = outputGain;
            l.bucketIndex = index;
            l.lastBucketValue = last;
        }

        kestdsp::bbd::Complex4 inputGain;
        const kestdsp::bbd::Complex4 inputRotation;
        const kestdsp::bbd::Complex4 state;
        kestdsp::bbd::Complex4 outputGain;
        const kestdsp::bbd::Complex4 outputRotation;
        uint32_t index;
        float last;
    };

    // Bounds the ticks of one engine sample to about 4096.
    static constexpr float kShortestTickFraction = 0.000244140625f;

    /**
     * Runs the ticks that fall into the current engine sample, a write and a read in turn from where
     * writeTickNext says the last sample stopped. Taken in pairs after the first, as a read always
     * follows a write, no tick tests whose turn it is; the tick times are the same sums.
     */
    template <typename Write, typename Read>
    void runTicks(Write&& write, Read&& read) {
        const float end = samplePeriod, step = tickPeriod;
        float t = tickTime;
        bool writeNext = writeTickNext;
        if (!writeNext && t < end) {
            read();
            t += step;
            writeNext = true;
        }
        if (writeNext)
            while (t < end) {
                write();
                t += step;
                if (!(t < end)) {
                    writeNext = false;
                    break;
                }
                read();
                t += step;
            }
        tickTime = t;
        writeTickNext = writeNext;
    }

    /** The bucket after i, round the ring by a mask: no compare and branch a write tick. */
    static uint32_t nextBucket(uint32_t i) { return (i + 1) & static_cast<uint32_t>(N - 1); }

    /** What a write tick puts into a bucket: the real part of the tick gain times the state. */
    static float bucketValue(const kestdsp::bbd::Complex4& g, const kestdsp::bbd::Complex4& s) {
        return kestdsp::bbd::sumLanes(_mm_sub_ps(_mm_mul_ps(g.re, s.re), _mm_mul_ps(g.im, s.im)));
    }

    /** A read tick: the step from the last bucket value read, weighted by the output tick gain. */
    static void readInto(kestdsp::bbd::Complex4& accumulator, const kestdsp::bbd::Complex4& g, float v,
                         float& last) {
        const __m128 change = _mm_set1_ps(v - last);
        last = v;
        accumulator.re = _mm_add_ps(accumulator.re, _mm_mul_ps(g.re, change));
        accumulator.im = _mm_add_ps(accumulator.im, _mm_mul_ps(g.im, change));
    }

    void tuneBanks(float cutoffHz) {
        inputBank->set_freq(cutoffHz);
        outputBank->set_freq(cutoffHz);
    }
    void setTickGainsForPhase() {
        inputBank->set_time(tickTime);
        outputBank->set_time(tickTime);
    }

    /** Whether the twin's banks hold this line's tuning (tuned to the same cut-off, bit for bit, at
     * the same rate: the tuning is worked out from these alone) and its clock has this line's phase. */
    bool tunedAndPhasedAs(const BBDDelayLine& twin) const {
        const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        const float cutoff = inputBank->tunedCutoff;
        return cutoff == cutoff && same(outputBank->tunedCutoff, cutoff) &&
               same(twin.inputBank->tunedCutoff, cutoff) && same(twin.outputBank->tunedCutoff, cutoff) &&
               samplePeriod == twin.samplePeriod && same(tickTime, twin.tickTime);
    }

    /** Whether the twin's clock and tick gains are this line's, bit for bit. */
    bool inStepWith(const BBDDelayLine& twin) const {
        const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        if (!(same(tickTime, twin.tickTime) && same(tickPeriod, twin.tickPeriod) &&
              samplePeriod == twin.samplePeriod && writeTickNext == twin.writeTickNext &&
              bucketIndex == twin.bucketIndex))
            return false;
        // The bits of the gains and rotations that differ, gathered into one register by xor.
        const auto differing = [](const kestdsp::bbd::Complex4& a, const kestdsp::bbd::Complex4& b) {
            return _mm_or_ps(_mm_xor_ps(a.re, b.re), _mm_xor_ps(a.im, b.im));
        };
        const auto& in = *inputBank;
        const auto& out = *outputBank;
        const auto& twinIn = *twin.inputBank;
        const auto& twinOut = *twin.outputBank;
        const __m128 gains =
            _mm_or_ps(differing(in.tickGain, twinIn.tickGain), differing(out.tickGain, twinOut.tickGain));
        const __m128 rotations = _mm_or_ps(differing(in.tickRotation.value, twinIn.tickRotation.value),
                                           differing(out.tickRotation.value, twinOut.tickRotation.value));
        const __m128 angles =
            _mm_or_ps(_mm_xor_ps(in.tickRotation.shiftedAngle, twinIn.tickRotation.shiftedAngle),
                      _mm_xor_ps(out.tickRotation.shiftedAngle, twinOut.tickRotation.shiftedAngle));
        return kestdsp::bbd::sameBits(_mm_or_ps(gains, _mm_or_ps(rotations, angles)), _mm_setzero_ps());
    }

    float sampleRate{48000.f};
    float samplePeriod{1.f / 48000.f};
    float tickPeriod{1.f / 48000.f};  // between two ticks; write and read ticks alternate
    std::unique_ptr<kestdsp::bbd::InputFilterBank> inputBank;
    std::unique_ptr<kestdsp::bbd::OutputFilterBank> outputBank;
    float directGain{1.f};  // weight of the last bucket value in the output
    float buckets[N]{};
    uint32_t bucketIndex{0};  // the bucket the next write fills and the next read reads (the oldest)
    float lastBucketValue{0.f};
    float tickTime{0.f};  // the next tick, from the start of the current engine sample
    bool writeTickNext{true};
};
