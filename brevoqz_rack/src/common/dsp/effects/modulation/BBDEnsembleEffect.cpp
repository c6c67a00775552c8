#include "dsp/effects/modulation/BBDEnsembleEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"
#include "dsp/effects/kest/BBDFusedMultiplyAdd.h"
#include "waveshapers/WaveshaperTables.h"

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kButterworthQ[2] = {1.3065064f, 0.5411841f};  // two sections: 4th-order Butterworth
constexpr double kFilterQ = 0.7071;
constexpr float kReconstructionDefault = 45.232643f;  // 6000 Hz
constexpr int kLastPlainRevision = 22;                // stored data up to it had no reconstruction filter
constexpr const char* kGroupLabels[] = {"Input", "Modulation", "Delay", "Output"};
constexpr int kGroupRows[] = {1, 5, 15, 25};
constexpr int kSoftShaper = 1;  // waveshaper "Soft"

// v, or lo where v is below it or NaN.
float atLeast(float v, float lo) {
    return v > lo ? v : lo;
}
}  // namespace

namespace {
// One cycle of a sine, read by every LFO: six copies of it (a copy an LFO) were 192 KiB that each
// block read here and there.
struct SineTable {
    SineTable() {
        for (int i = 0; i < EnsembleLFO::tableSize; ++i)
            value[i] =
                static_cast<float>(std::sin(2.0 * kPi * static_cast<double>(i) / EnsembleLFO::tableSize));
        value[0] = 0.f;
    }
    float value[EnsembleLFO::tableSize];
};
const SineTable kSine;

// std::fmod(x, 1) for x above 1: below 2 that is x - 1, exact (the two are within a factor of two),
// without the library's call.
float wrappedAboveOne(float x) {
    return x < 2.f ? x - 1.f : std::fmod(x, 1.f);
}
}  // namespace

float calculateFilterParamFrequency(const float* values, BrevoStorage* storage) {
    const float clock = atLeast(values[BBDEnsembleEffect::ClockRate], 0.01f);
    // 800 pi: the reference clock's scale of the note's frequency.
    const float f = storage->note_to_pitch_ignoring_tuning(values[BBDEnsembleEffect::AntiAliasFilter]) *
                    2513.2742f * std::pow(clock * 0.01f, 0.75f);
    return std::min(f, 25000.f);
}

namespace {
using slot_spec::active;
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S ensembleSlots[] = {val(0, "Anti-Alias Filter", 38, 1, 45.232643f, true),
                               val(1, "Frequency 1", 145, 3, -2.4739311f),
                               val(2, "Depth 1", 1, 3, 1.f),
                               val(3, "Frequency 2", 145, 3, 2.4646683f),
                               val(4, "Depth 2", 1, 3, 0.6f),
                               val(5, "Type", 147, 5, 2.f),
                               val(6, "Clock Rate", 148, 5, 40.f),
                               val(7, "Saturation", 1, 5, 0.f, true),
                               val(8, "Feedback", 1, 5, 0.f, true),
                               val(9, "Width", 5, 9, 1.f, true),
                               val(10, "Mix", 1, 9, 1.f, true),
                               active(11, "Reconstruction Filter", 39, 3, 45.232643f, true)};
}  // namespace

BBDEnsembleEffect::BBDEnsembleEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(ensembleSlots)),
      sinc_delay_left(storage->sincTable12Narrow),
      sinc_delay_right(storage->sincTable12Narrow),
      feedback_highpass{Biquad(storage), Biquad(storage)},
      reconstruction_lowpass{Biquad(storage), Biquad(storage)},
      antialias_lowpass(storage) {
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    feedback_omega[0] = feedback_omega[1] = reconstruction_omega[0] = reconstruction_omega[1] =
        antialias_omega = none;
    sampleRateReset();
}

template <typename F>
void BBDEnsembleEffect::forEachLine(F&& f) {
    for (auto& l : bbd_lines_128) f(l);
    for (auto& l : bbd_lines_256) f(l);
    for (auto& l : bbd_lines_512) f(l);
    for (auto& l : bbd_lines_1024) f(l);
    for (auto& l : bbd_lines_2048) f(l);
    for (auto& l : bbd_lines_4096) f(l);
}

void BBDEnsembleEffect::sampleRateReset() {
    nonlin.reset(storage->sampleRate);
    const double rate = storage->sampleRate;
    forEachLine([rate](auto& line) { line.prepare(rate); });
}

void BBDEnsembleEffect::init() {
    setvars(true);
    block_counter = 0;
    forEachLine([](auto& line) {
        line.setFilterFreq(10000.f);
        line.setDelay(0.005f);
    });
    nonlin.drive = 0.5f;
    feedback_left = feedback_right = 0.f;
    for (Biquad* b : {&feedback_highpass[0], &feedback_highpass[1], &reconstruction_lowpass[0],
                      &reconstruction_lowpass[1], &antialias_lowpass})
        b->reset();
}

void BBDEnsembleEffect::design(Biquad& f, double& designedOmega, double omega, double q, bool highpass) {
    if (!f.snap_next && omega == designedOmega) return;
    if (highpass)
        f.coeff_HP(omega, q);
    else
        f.coeff_LP(omega, q);
    designedOmega = omega;
}

void BBDEnsembleEffect::setvars(bool first) {
    const double inv = storage->sampleRateDoubleInv;
    for (int k = 0; k < 2; ++k)
        design(feedback_highpass[k], feedback_omega[k], 100.0 * kPi * inv, kButterworthQ[k], true);

    // Designed from this block's value and made current below, so an active filter takes a new
    // cut-off at once; process designs it again for the same value, which changes nothing.
    const float reconstruction =
        first ? fx_storage->p[ReconstructionFilter].value.f : *param_float[ReconstructionFilter];
    const double reconstructionOmega =
        2.0 * kPi * 440.0 * storage->note_to_pitch_ignoring_tuning(reconstruction) * inv;
    for (int k = 0; k < 2; ++k)
        design(reconstruction_lowpass[k], reconstruction_omega[k], reconstructionOmega, kFilterQ, false);

    design(antialias_lowpass, antialias_omega, 2.0 * kPi * 20000.0 * inv, kFilterQ, false);

    if (first) {
        width_ramp.setInstant(0.f);
        mix_ramp.setInstant(1.f);
        return;
    }
    // The anti-alias filter too: every block it starts again from its 20 kHz response and glides
    // towards the cut-off only within the block, so it stays near 20 kHz. That is its sound.
    for (Biquad* b : {&feedback_highpass[0], &feedback_highpass[1], &reconstruction_lowpass[0],
                      &reconstruction_lowpass[1], &antialias_lowpass})
        b->coefficient_instantize();
}

void BBDEnsembleEffect::handleStreamingMismatches(int streamingRevision, int /*currentRevision*/) {
    if (streamingRevision > kLastPlainRevision) return;
    Parameter& p = fx_storage->p[ReconstructionFilter];
    p.value.f = kReconstructionDefault;
    p.deactivated = true;
}

const char* BBDEnsembleEffect::group_label(int id) {
    return id >= 0 && id < 4 ? kGroupLabels[id] : nullptr;
}

int BBDEnsembleEffect::group_label_ypos(int id) {
    return id >= 0 && id < 4 ? kGroupRows[id] : 0;
}

void BBDEnsembleEffect::updateLFOs() {
    const float r1 = storage->envelope_rate_linear(-std::clamp(*param_float[Frequency1], -7.64386f, 5.322f));
    const float r2 = storage->envelope_rate_linear(-std::clamp(*param_float[Frequency2], -7.64386f, 5.322f));
    const float rates[2] = {r1, r2};
    const float depths[2] = {*param_float[Depth1], *param_float[Depth2]};
    // The voices' phase offsets: 0, a third and two thirds of a cycle.
    constexpr float offsets[3] = {0.f, static_cast<float>(1.0 / 3.0), static_cast<float>(2 * (1.0 / 3.0))};
    for (int v = 0; v < 3; ++v) {
        const float o = offsets[v];
        for (int row = 0; row < 2; ++row) {
            EnsembleLFO& lfo = lfos[row][v];
            lfo.phase += rates[row];
            if (lfo.phase > 1.f) lfo.phase = wrappedAboveOne(lfo.phase);
            float p = lfo.phase + o;
            if (p > 1.f) p = wrappedAboveOne(p);
            const float x = p * EnsembleLFO::tableSize;
            const int n = static_cast<int>(x);
            const float f = x - static_cast<float>(n);
            const float* table = kSine.value;
            const double value = static_cast<double>(1.f - f) * table[n & (EnsembleLFO::tableSize - 1)] +
                                 static_cast<double>(f) * table[(n + 1) & (EnsembleLFO::tableSize - 1)];
            lfo.output.newValue(static_cast<float>(value));
            lfo.depth.newValue(depths[row]);
        }
    }
}

float BBDEnsembleEffect::feedbackAtLeastZero() const {
    return atLeast(*param_float[Feedback], 0.f);
}

void BBDEnsembleEffect::process(float* dataL, float* dataR) {
    setvars(false);
    updateLFOs();

    const float clock = atLeast(*param_float[ClockRate], 1.f);
    const int type = std::clamp(*param_int[Type], 0, 6);
    const float centreDelayMs = static_cast<float>(stage_counts[type]) / (2.f * clock);
    const float modDepthMs = centreDelayMs * 0.95f / 0.8f;
    switch (type) {
        case 0:
            process_sinc_delays(dataL, dataR, centreDelayMs, modDepthMs);
            break;
        case 1:
            processBBDBlock(modDepthMs, centreDelayMs, dataL, dataR, bbd_lines_128);
            break;
        case 2:
            processBBDBlock(modDepthMs, centreDelayMs, dataL, dataR, bbd_lines_256);
            break;
        case 3:
            processBBDBlock(modDepthMs, centreDelayMs, dataL, dataR, bbd_lines_512);
            break;
        case 4:
            processBBDBlock(modDepthMs, centreDelayMs, dataL, dataR, bbd_lines_1024);
            break;
        case 5:
            processBBDBlock(modDepthMs, centreDelayMs, dataL, dataR, bbd_lines_2048);
            break;
        default:
            processBBDBlock(modDepthMs, centreDelayMs, dataL, dataR, bbd_lines_4096);
            break;
    }

    if (!fx_storage->p[ReconstructionFilter].deactivated) {
        const double omega = 2.0 * kPi * 440.0 *
                             storage->note_to_pitch_ignoring_tuning(*param_float[ReconstructionFilter]) *
                             storage->sampleRateDoubleInv;
        for (int k = 0; k < 2; ++k) {
            design(reconstruction_lowpass[k], reconstruction_omega[k], omega, kFilterQ, false);
            reconstruction_lowpass[k].process_block(wet_left, wet_right);
        }
    }

    width_ramp.setTargetSmoothed(std::clamp(*param_float[Width], -1.f, 1.f));
    for (int j = 0; j < block_size; ++j) {
        const float mid = (wet_left[j] + wet_right[j]) * 0.5f;
        const float side = (wet_left[j] - wet_right[j]) * 0.5f * width_ramp.ramp[j];
        wet_left[j] = mid + side;
        wet_right[j] = mid - side;
    }

    mix_ramp.setTargetSmoothed(std::clamp(*param_float[Mix], -1.f, 1.f));
    for (int j = 0; j < block_size; ++j) {
        const float w = mix_ramp.ramp[j];
        dataL[j] = dataL[j] * (1.f - w) + wet_left[j] * w;
        dataR[j] = dataR[j] * (1.f - w) + wet_right[j] * w;
    }
}

BBDEnsembleEffect::DigitalDelayLengths BBDEnsembleEffect::digitalDelayLengths(float centreDelayMs,
                                                                              float modDepthMs, double fs) {
    // Whole double products, the 0.6 and 0.2 included, unlike the bucket-brigade stage's
    // single-precision spans.
    const double depth = modDepthMs;
    return {static_cast<float>(centreDelayMs * 0.001 * fs), static_cast<float>(depth * 0.6 * 0.001 * fs),
            static_cast<float>(depth * 0.2 * 0.001 * fs)};
}

void BBDEnsembleEffect::process_sinc_delays(const float* dataL, const float* dataR, float centreDelayMs,
                                            float modDepthMs) {
    std::memcpy(wet_left, dataL, sizeof wet_left);
    std::memcpy(wet_right, dataR, sizeof wet_right);

    const float cutoff = calculateFilterParamFrequency(param_float[AntiAliasFilter], storage);
    design(antialias_lowpass, antialias_omega, 2.0 * kPi * cutoff / static_cast<double>(storage->sampleRate),
           kFilterQ, false);
    antialias_lowpass.process_block(wet_left, wet_right);

    nonlin.drive = *param_float[Saturation];
    const float gain = 0.49f * std::pow(feedbackAtLeastZero(), 0.5f);

    const auto [base, span1, span2] = digitalDelayLengths(centreDelayMs, modDepthMs, storage->sampleRate);

    for (int j = 0; j < block_size; ++j) {
        float L = 0.75f * wet_left[j];
        float R = 0.75f * wet_right[j];
        L = storage->lookup_waveshape(kSoftShaper, L + feedback_left);
        R = storage->lookup_waveshape(kSoftShaper, R + feedback_right);

        // A delay of the line's length or more reads a wrapped position: the line is a ring.
        float d[3];
        for (int v = 0; v < 3; ++v) d[v] = span2 * modulation(1, v) + span1 * modulation(0, v) + base;

        sinc_delay_left.write(L);
        sinc_delay_right.write(R);
        const float a = sinc_delay_left.read(d[0]);
        const float b = sinc_delay_left.read(d[1]);
        const float c = sinc_delay_right.read(d[1]);
        const float e = sinc_delay_right.read(d[2]);

        float hpL, hpR;
        feedback_highpass[0].process_sample_nosmooth((a + b) * gain, (c + e) * gain, hpL, hpR);
        feedback_highpass[1].process_sample_nosmooth(hpL, hpR, feedback_left, feedback_right);

        alignas(16) float y[4];
        _mm_store_ps(y, nonlin.processSample(_mm_setr_ps(a, b, c, e)));
        wet_left[j] = y[0] + y[1];
        wet_right[j] = y[2] + y[3];

        advanceLFORamps();
    }
}

void BBDEnsembleEffect::voiceDelays(float spanA, float spanB, float centre, float (&delays)[block_size][3]) {
    // The ramps in locals for the block: stored back once, not loaded and stored every sample.
    float output[2][3], outputStep[2][3], depth[2][3], depthStep[2][3];
    for (int row = 0; row < 2; ++row)
        for (int v = 0; v < 3; ++v) {
            const EnsembleLFO& lfo = lfos[row][v];
            output[row][v] = lfo.output.value;
            outputStep[row][v] = lfo.output.step;
            depth[row][v] = lfo.depth.value;
            depthStep[row][v] = lfo.depth.step;
        }
    for (int i = 0; i < block_size; ++i) {
        for (int k = 0; k < 3; ++k)
            delays[i][k] = kestdsp::bbd::fusedMultiplyAdd(spanA, output[0][k] * depth[0][k],
                                                          spanB * (output[1][k] * depth[1][k])) +
                           centre;
        for (int row = 0; row < 2; ++row)
            for (int v = 0; v < 3; ++v) {
                output[row][v] += outputStep[row][v];
                depth[row][v] += depthStep[row][v];
            }
    }
    for (int row = 0; row < 2; ++row)
        for (int v = 0; v < 3; ++v) {
            lfos[row][v].output.value = output[row][v];
            lfos[row][v].depth.value = depth[row][v];
        }
}

template <int N>
void BBDEnsembleEffect::processBBDBlock(float modDepthMs, float centreDelayMs, const float* dataL,
                                        const float* dataR, BBDDelayLine<N> (&lines)[4]) {
    std::memcpy(wet_left, dataL, sizeof wet_left);
    std::memcpy(wet_right, dataR, sizeof wet_right);

    // The lines are retuned every fourth block.
    const int count = block_counter++;
    if (count == 3) {
        const float cutoff = calculateFilterParamFrequency(param_float[AntiAliasFilter], storage);
        lines[0].setFilterFreq(cutoff);
        lines[1].setFilterFreqWithTwin(cutoff, lines[2]);
        lines[3].setFilterFreq(cutoff);
        block_counter = 0;
    }

    nonlin.drive = *param_float[Saturation];
    const float gain = 0.49f * std::pow(0.2f * feedbackAtLeastZero(), 0.5f);

    const float centre = static_cast<float>(centreDelayMs * 0.001);
    const float spanA = static_cast<float>(modDepthMs * 0.6f * 0.001);
    const float spanB = static_cast<float>(modDepthMs * 0.2f * 0.001);
    float delays[block_size][3];
    voiceDelays(spanA, spanB, centre, delays);
    const float* soft = vlk::waveshapers::shapeTable(kSoftShaper);

    // Whether the middle lines are in step. Once they are they stay so for the block, as the second
    // follows the first's clock: the check then runs once, not every sample, and the second's clock,
    // unread by the shared walk, is brought up once after the block's last sample.
    bool twinsInStep = false;
    for (int i = 0; i < block_size; ++i) {
        const float xL = 0.75f * wet_left[i];
        const float xR = 0.75f * wet_right[i];
        wet_left[i] = vlk::waveshapers::shapeFrom(soft, xL + feedback_left);
        wet_right[i] = vlk::waveshapers::shapeFrom(soft, xR + feedback_right);

        const float* t = delays[i];

        // The two middle lines share a delay, and the lines share their cut-off, so one clock serves both.
        lines[0].setDelay(t[0]);
        lines[1].setDelay(t[1]);
        if (!twinsInStep) lines[2].followClockOf(lines[1]);
        lines[3].setDelay(t[2]);
        const float o1 = lines[0].process(wet_left[i]);
        float o2, o3;
        if (twinsInStep)
            lines[1].walkWithTwin(wet_left[i], lines[2], wet_right[i], o2, o3);
        else
            twinsInStep = lines[1].processWithTwin(wet_left[i], lines[2], wet_right[i], o2, o3);
        const float o4 = lines[3].process(wet_right[i]);

        float hpL, hpR;
        feedback_highpass[0].process_sample_nosmooth((o1 + o2) * gain, (o3 + o4) * gain, hpL, hpR);
        feedback_highpass[1].process_sample_nosmooth(hpL, hpR, feedback_left, feedback_right);

        alignas(16) float y[4];
        _mm_store_ps(y, nonlin.processSample(_mm_setr_ps(o1, o2, o3, o4)));
        wet_left[i] = y[0] + y[1];
        wet_right[i] = y[2] + y[3];
    }

    if (twinsInStep) {
        lines[2].followClockOf(lines[1]);
        lines[1].catchUpTwin(lines[2]);
    }

    // A fixed output trim of -8 dB.
    const float trim = storage->db_to_linear(-8.f);
    for (int i = 0; i < block_size; ++i) {
        wet_left[i] *= trim;
        wet_right[i] *= trim;
    }
}
