#include "DistortionEffect.h"

#include <algorithm>
#include <cmath>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"
#include "dsp/effects/NativeEffectMath.h"

using vlk::waveshapers::WaveshaperType;

namespace {
constexpr int oversampling = 4;
constexpr int oversampledBlock = Effect::block_size * oversampling;
// Keeps the loop off exact zero, where some shapers have a kink that would trap it.
constexpr float loopOffset = 1e-8f;
// What the loop carries back is held to the widest input a table shaper tells apart (+-16): a shaper
// with more than unity gain (Digital below 0 dB of drive, Full Wave) under enough feedback would
// otherwise grow without bound.
constexpr float loopLimit = 16.f;
}  // namespace

namespace {
using slot_spec::flagOnly;
using slot_spec::S;
using slot_spec::typed;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S distortionSlots[] = {val(0, "Gain", 36, 1, 0.f),      val(1, "Frequency", 38, 1, 0.f),
                                 val(2, "Bandwidth", 51, 1, 2.f), flagOnly(3, "High Cut", 41, 1, S::Clear),
                                 typed(4, "Drive", 28, 5),        typed(5, "Feedback", 5, 5),
                                 val(6, "Gain", 36, 7, 0.f),      val(7, "Frequency", 38, 7, 0.f),
                                 val(8, "Bandwidth", 51, 7, 2.f), flagOnly(9, "High Cut", 41, 7, S::Clear),
                                 val(10, "Gain", 27, 9, 0.f),     val(11, "Model", 104, -11, 0.f)};
}  // namespace

DistortionEffect::DistortionEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(distortionSlots)),
      preEqBand(storage),
      postEqBand(storage),
      preHighCut(storage),
      postHighCut(storage) {
    shaperState.reset();
}

WaveshaperType DistortionEffect::shaperFor(int model) {
    if (static_cast<unsigned>(model) >= static_cast<unsigned>(models)) return WaveshaperType::wst_soft;
    return shaperTypes[model];
}

float DistortionEffect::value(int slot, bool stored) const {
    return stored ? fx_storage->p[slot].value.f : *param_float[slot];
}

float DistortionEffect::gain(int slot, float v) const {
    return fx_storage->p[slot].get_extended(v);
}

void DistortionEffect::setvars(bool initial) {
    auto peak = [&](Biquad& band, int gainSlot, int frequency, int bandwidth) {
        const float g = gain(gainSlot, value(gainSlot, initial));
        band.coeff_peakEQ(band.omega_from_note(value(frequency, initial)), value(bandwidth, initial), g);
    };
    peak(preEqBand, PreGain, PreFrequency, PreBandwidth);
    peak(postEqBand, PostGain, PostFrequency, PostBandwidth);
    if (initial) {
        driveSmoother.setTargetSmoothed(storage->db_to_linear(gain(Drive, *param_float[Drive])));
        outputSmoother.setTargetSmoothed(storage->db_to_linear(*param_float[OutputGain]));
        return;
    }
    // The cuts run at four times the host rate: the same note two octaves down at the host rate.
    auto cut = [&](Biquad& band, int slot) {
        band.coeff_LP_decramped(band.omega_for_note(*param_float[slot] / 12.0 - 2.0), 0.707);
        band.snap_coefficients();
    };
    cut(preHighCut, PreHighCut);
    cut(postHighCut, PostHighCut);
}

void DistortionEffect::init() {
    setvars(true);
    for (Biquad* b : {&preEqBand, &postEqBand, &preHighCut, &postHighCut}) b->reset();
    blockCounter = 0;
    feedbackL = feedbackR = 0.f;
    for (auto& r : shaperState.registers) r = _mm_setzero_ps();
}

void DistortionEffect::restartAfterNonFinite() {
    init();
    firstDecimator.reset();
    secondDecimator.reset();
}

const char* DistortionEffect::group_label(int id) {
    static const char* const labels[] = {"Pre-EQ", "Distortion", "Post-EQ", "Output"};
    return id >= 0 && id < 4 ? labels[id] : nullptr;
}

int DistortionEffect::group_label_ypos(int id) {
    static constexpr int rows[] = {1, 11, 19, 29};
    return id >= 0 && id < 4 ? rows[id] : 0;
}

void DistortionEffect::handleStreamingMismatches(int streamingRevision, int /*currentRevision*/) {
    if (streamingRevision <= 11) {
        fx_storage->p[Model].value.i = 0;
        fx_storage->p[PreGain].set_extend_range(false);
        fx_storage->p[PostGain].set_extend_range(false);
    }
    if (streamingRevision <= 15) {
        fx_storage->p[PreHighCut].deactivated = false;
        fx_storage->p[PostHighCut].deactivated = false;
    }
}

void DistortionEffect::shapeOversampled(float* dataL, float* dataR, float driveFrom, float driveTo,
                                        float* outL, float* outR) {
    // Not limited: past +-1 the loop's own limit keeps it bounded.
    const float fb = *param_float[Feedback];
    const WaveshaperType type = shaperFor(*param_int[Model]);
    const bool table = type <= WaveshaperType::wst_asym;
    const auto kernel = table ? nullptr : vlk::waveshapers::GetQuadWaveshaper(type);
    const float* const shapes = table ? brevo::nativefx::shapeTable(static_cast<int>(type)) : nullptr;
    const bool preCut = !fx_storage->p[PreHighCut].deactivated;
    const bool postCut = !fx_storage->p[PostHighCut].deactivated;
    vlk::effects::core::StepRamp drive(driveFrom, driveTo, 1.f / oversampledBlock);
    for (int k = 0; k < block_size; ++k) {
        for (int s = 0; s < oversampling; ++s) {
            float xL = dataL[k] + fb * feedbackL;
            float xR = dataR[k] + fb * feedbackR;
            if (preCut) preHighCut.filter_stereo_sample(xL, xR);
            float yL, yR;
            if (table) {
                yL = brevo::nativefx::shapeFrom(shapes, xL);
                yR = brevo::nativefx::shapeFrom(shapes, xR);
            } else {
                alignas(16) float y[4];
                _mm_store_ps(y,
                             kernel(&shaperState, _mm_setr_ps(xL / drive.value, xR / drive.value, 0.f, 0.f),
                                    _mm_set1_ps(drive.value)));
                yL = y[0];
                yR = y[1];
                drive.advance();
            }
            yL -= loopOffset;
            yR -= loopOffset;
            if (postCut) postHighCut.filter_stereo_sample(yL, yR);
            feedbackL = std::clamp(yL, -loopLimit, loopLimit);
            feedbackR = std::clamp(yR, -loopLimit, loopLimit);
            outL[oversampling * k + s] = yL;
            outR[oversampling * k + s] = yR;
        }
    }
}

void DistortionEffect::process(float* dataL, float* dataR) {
    if (blockCounter == 0) setvars(false);
    blockCounter = (blockCounter + 1) & 7;
    preEqBand.process_block(dataL, dataR);

    const float driveFrom = driveSmoother.target;
    const float driveTo = storage->db_to_linear(gain(Drive, *param_float[Drive]));
    driveSmoother.setTargetSmoothed(driveTo);
    // Fades the tail out over the last 320 blocks of the ring-out time.
    const int n = ringout_counter;
    const float fade = n <= 1280 ? 1.f : std::clamp((1599 - n) / 320.f, 0.f, 1.f);
    outputSmoother.setTargetSmoothed(fade * storage->db_to_linear(*param_float[OutputGain]));

    driveSmoother.scaleStereo(dataL, dataR);
    alignas(16) float bufL[oversampledBlock];
    alignas(16) float bufR[oversampledBlock];
    shapeOversampled(dataL, dataR, driveFrom, driveTo, bufL, bufR);
    firstDecimator.process_block_D2(bufL, bufR, oversampledBlock);
    secondDecimator.process_block_D2(bufL, bufR, oversampledBlock / 2);
    for (int k = 0; k < block_size; ++k) {
        dataL[k] = bufL[k] * outputSmoother.ramp[k];
        dataR[k] = bufR[k] * outputSmoother.ramp[k];
    }
    postEqBand.process_block(dataL, dataR);
}
