#include "PluratorEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BrevoPatch.h"
#include "ParameterHooks.h"
#include "PatchStorageTypes.h"
#include "dsp/effects/NativeEffectMath.h"
#include "filters/FilterUnits.h"
#include "waveshapers/QuadWaveshaper.h"

namespace {
constexpr double pi = 3.141592653589793;

// Names slots 1 to 3 by whether their pitches are offsets from the centre or absolute frequencies;
// an offset is bipolar. One instance serves every Plurator: it finds the asking parameter's slot.
struct PluratorNames final : ParameterDynamicNameFunction, ParameterDynamicBoolFunction {
    static const FxStorage* slotOf(const Parameter* p, int& index) {
        index = -1;
        if (!p->storage || !p->storage->hasPatch()) return nullptr;
        if (p->ctrlgroup_entry < 0 || p->ctrlgroup_entry >= n_fx_slots) return nullptr;
        const FxStorage& fx = p->storage->getPatch().fx_slots[p->ctrlgroup_entry];
        const std::ptrdiff_t d = p - &fx.p[0];
        if (d < 0 || d >= Effect::n_params) return nullptr;
        index = static_cast<int>(d);
        return &fx;
    }
    const char* getName(const Parameter* p) const override {
        int index;
        const FxStorage* fx = slotOf(p, index);
        if (!fx) return "";
        switch (index) {
            case PluratorEffect::Center:
                return fx->p[2].extend_range && fx->p[3].extend_range ? "Frequency 1" : "Center";
            case PluratorEffect::Pitch2:
                return p->extend_range ? "Frequency 2" : "Offset 2";
            case PluratorEffect::Pitch3:
                return p->extend_range ? "Frequency 3" : "Offset 3";
            default:
                return "";
        }
    }
    bool getValue(const Parameter* p) const override { return !p->extend_range; }
};
const PluratorNames pluratorNames;

float panSumTerm(float product) {
    return static_cast<float>(static_cast<double>(product) / 0.59);
}
}  // namespace

namespace {
using slot_spec::active;
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S pluratorSlots[] = {val(0, "Extra Noise", 1, 1, 0.f),
                               val(1, "Center", 43, 3, -9.f),
                               {2, nullptr, 19, 3, S::Value, 0.25f, S::Leave, NAN, -1, 0.f, 0.f, true},
                               {3, nullptr, 19, 3, S::Value, -0.25f, S::Leave, NAN, -1, 0.f, 0.f, true},
                               val(4, "Feedback", 5, 3, 0.75f),
                               active(5, "Tone", 6, 3, 0.f),
                               val(6, "Comb 1", 24, 5, 0.7937005f),
                               val(7, "Comb 2", 24, 5, 0.7937005f),
                               val(8, "Comb 3", 24, 5, 0.7937005f),
                               val(9, "Pan 2", 157, 7, 0.25f),
                               val(10, "Pan 3", 157, 7, -0.25f),
                               val(11, "Mix", 1, 7, 1.f)};
}  // namespace

PluratorEffect::PluratorEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(pluratorSlots)),
      toneLowpass(storage),
      toneHighpass(storage) {
    std::memset(static_cast<void*>(combUnits), 0, sizeof(combUnits));
    for (Maker& m : combCoefficients) {
        m.sampleRate = 48000.f;
        m.sampleRateInv = 1.f / 48000.f;
        m.blockSize = 32;
        m.blockSizeInv = 0.03125f;
    }
    for (auto& lag : controlLags) lag.setRate(0.004f, 0.996f);
    panTableL[0] = 1.f;
    panTableR[0] = 0.f;
    for (int i = 1; i < pan_table_size; ++i) {
        const double a = (i / 4095.0) * pi / 2;
        const double t = a / (pi / 2);
        panTableL[i] = static_cast<float>(std::sqrt((1 - t) * std::cos(a)));
        panTableR[i] = static_cast<float>(std::sqrt(t * std::sin(a)));
    }
    if (storage) PluratorEffect::takeSampleRate();
}

void PluratorEffect::takeSampleRate() {
    // The follower falls to 1 % in 5 ms at the doubled rate the effect is built at; a later change of
    // rate keeps this coefficient.
    followerCoefficient =
        static_cast<float>(std::pow(0.01, 1.0 / (storage->sampleRateOversampled * 5 * 0.001)));
}

void PluratorEffect::sampleRateReset() {
    const double rate = storage->sampleRateOversampled;
    for (Maker& m : combCoefficients) {
        m.sampleRate = static_cast<float>(rate);
        m.sampleRateInv = static_cast<float>(storage->sampleRateOversampledInv);
        m.blockSize = os_block;
        m.blockSizeInv = 0.0625f;
    }
}

void PluratorEffect::init_ctrltypes() {
    SlotTableEffect::init_ctrltypes();
    auto& p = fx_storage->p;
    for (int i : {Center, Pitch2, Pitch3}) p[i].dynamic_name = const_cast<PluratorNames*>(&pluratorNames);
    for (int i : {Pitch2, Pitch3}) p[i].dynamic_bipolar = const_cast<PluratorNames*>(&pluratorNames);
}

void PluratorEffect::handleStreamingMismatches(int streamingRevision, int /*currentRevision*/) {
    if (streamingRevision > 20) return;
    if (streamingRevision <= 17) fx_storage->p[Tone].deactivated = false;
    fx_storage->p[Pitch2].set_extend_range(false);
    fx_storage->p[Pitch3].set_extend_range(false);
}

const char* PluratorEffect::group_label(int id) {
    static const char* const labels[] = {"Input", "Combs", "Mix", "Output"};
    return id >= 0 && id < 4 ? labels[id] : nullptr;
}

int PluratorEffect::group_label_ypos(int id) {
    static constexpr int rows[] = {1, 5, 17, 25};
    return id >= 0 && id < 4 ? rows[id] : 0;
}

void PluratorEffect::init() {
    sampleRateReset();
    setvars(true);
    toneLowpass.reset();
    std::memset(delayLines, 0, sizeof(delayLines));
    followerL = followerR = 0.f;
}

void PluratorEffect::setvars(bool initial) {
    auto cubed = [](float x) {
        x = std::clamp(x, 0.f, 2.f);
        return x * x * x;
    };
    auto& L = controlLags;
    L[CenterNote].newValue(value(Center));
    L[Level1].newValue(cubed(value(Comb1)));
    L[Comb2Note].newValue(extended(Pitch2) ? value(Pitch2) : value(Pitch2) + value(Center));
    L[Level2].newValue(cubed(value(Comb2)));
    L[Comb3Note].newValue(extended(Pitch3) ? value(Pitch3) : value(Pitch3) + value(Center));
    L[Level3].newValue(cubed(value(Comb3)));
    L[NoiseLag].newValue(std::clamp(value(ExtraNoise), 0.f, 1.f));
    L[FeedbackLag].newValue(value(Feedback));
    L[ToneLag].newValue(std::clamp(value(Tone), -1.f, 1.f));
    L[Pan2Lag].newValue(std::clamp(value(Pan2), -1.f, 1.f));
    L[Pan3Lag].newValue(std::clamp(value(Pan3), -1.f, 1.f));

    if (initial) {
        for (auto& lag : controlLags) lag.snap();
        mixSmoother.setInstant(1.f);
        toneLowpass.snap_coefficients();
        toneHighpass.snap_coefficients();
        downsampler.reset();
        upsampler.reset();
        return;
    }
    // Low-pass from 55 Hz to 5274 Hz below the middle, high-pass from 16 Hz to 5274 Hz above it.
    const double t = L[ToneLag].value;
    const double lowNote = ((t <= 0 ? 67 + 79 * t : 67.0) / 12 - 2) * 12;
    const double highNote = ((t <= 0 ? -33.0 : 100 * t - 33) / 12 - 2) * 12;
    auto omega = [&](double note) {
        return 2 * pi * 440 * storage->note_to_pitch_ignoring_tuning(static_cast<float>(note)) *
               storage->sampleRateDoubleInv;
    };
    toneLowpass.coeff_LP(omega(lowNote), 0.707);
    toneHighpass.coeff_HP(omega(highNote), 0.707);
}

float PluratorEffect::retuned_note(float note) const {
    using Access = vlk::filters::FilterTuningAccess<BrevoStorage>;
    const float n = note + 69.f;
    const float i = std::floor(n);
    const float fr = n - i;
    const int32_t k = brevo::nativefx::truncClamped(i, -300, 300) + 256;
    auto T = [&](int j) { return Access::logPitch(storage, j); };
    double lo, hi;
    if (k < 0) {
        lo = hi = T(0);
    } else if (k >= 511) {
        lo = T(std::min(k, 511));
        hi = T(511);
    } else {
        lo = T(k);
        hi = T(k + 1);
    }
    return static_cast<float>(12 * hi * fr + (1 - fr) * 12 * lo - 69);
}

void PluratorEffect::process(float* dataL, float* dataR) {
    setvars(false);

    alignas(16) float upL[os_block], upR[os_block];
    upsampler.process_block_U2(dataL, dataR, upL, upR, os_block);
    tuneCombs();
    loadCombUnits();
    runCombs(upL, upR);
    saveCombUnits();
    downsampler.process_block_D2(upL, upR, os_block);

    std::copy_n(upL, block_size, wetL);
    std::copy_n(upR, block_size, wetR);
    if (!fx_storage->p[Tone].deactivated) {
        toneLowpass.process_block(wetL, wetR);
        toneHighpass.process_block(wetL, wetR);
    }
    mixSmoother.setTargetSmoothed(std::clamp(value(Mix), 0.f, 1.f));
    mixSmoother.crossfadeStereo(dataL, dataR, wetL, wetR);
}

inline void PluratorEffect::tuneCombs() {
    const float f = controlLags[FeedbackLag].value;
    const float fb = std::clamp(std::copysign(std::sqrt(std::fabs(f)), f), 0.f, 1.f);
    const bool retune = storage && extended(Center) && storage->tuningApplicationMode == 0;
    const bool correctlyTuned = !storage->hasPatch() || storage->getPatch().correctlyTunedCombFilter;

    for (int c = 0; c < 3; ++c) {
        // One period in samples at the doubled rate; both sides' combs share it.
        float note = controlLags[CenterNote + c].value;
        if (retune) note = retuned_note(note);
        float delay = storage->note_to_pitch_inv_ignoring_tuning(note) * 0.0022727272f *
                      combCoefficients[2 * c].sampleRate;
        if (!correctlyTuned) delay -= 6.f;
        delay = std::clamp(delay, 12.f, 4084.f);
        const float N[vlk::filters::n_cm_coeffs] = {delay, fb, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f};
        // The two sides' makers start alike, take the same sets and ramp alike: the left one's
        // glide serves both.
        combCoefficients[2 * c].FromDirect(N);
        combCoefficients[2 * c + 1] = combCoefficients[2 * c];
    }
}

// Comb c of a side runs in lane c of that side's unit; between blocks each comb's coefficients,
// registers and write position rest in its own maker and arrays.
inline void PluratorEffect::loadCombUnits() {
    using brevo::nativefx::threeLanes;
    for (int s = 0; s < 2; ++s) {
        auto& unit = combUnits[s];
        const Maker &m0 = combCoefficients[s], &m1 = combCoefficients[2 + s], &m2 = combCoefficients[4 + s];
        for (int k = 0; k < vlk::filters::n_cm_coeffs; ++k) {
            unit.C[k] = threeLanes(m0.C[k], m1.C[k], m2.C[k]);
            unit.dC[k] = threeLanes(m0.dC[k], m1.dC[k], m2.dC[k]);
        }
        for (int k = 0; k < vlk::filters::n_filter_registers; ++k)
            unit.R[k] = threeLanes(savedRegisters[s][k], savedRegisters[2 + s][k], savedRegisters[4 + s][k]);
        for (int c = 0; c < 3; ++c) {
            unit.delayBuffer[c] = delayLines[2 * c + s];
            unit.active[c] = -1;
            unit.writePos[c] = static_cast<int32_t>(savedWritePositions[2 * c + s]);
        }
        unit.active[3] = 0;
        unit.delayBuffer[3] = nullptr;
        unit.sampleRate = m0.sampleRate;
        unit.sampleRateInv = m0.sampleRateInv;
    }
}

inline void PluratorEffect::saveCombUnits() {
    using brevo::nativefx::spreadLanes;
    for (int s = 0; s < 2; ++s) {
        const auto& unit = combUnits[s];
        Maker &m0 = combCoefficients[s], &m1 = combCoefficients[2 + s], &m2 = combCoefficients[4 + s];
        for (int k = 0; k < vlk::filters::n_cm_coeffs; ++k) spreadLanes(unit.C[k], m0.C[k], m1.C[k], m2.C[k]);
        for (int k = 0; k < vlk::filters::n_filter_registers; ++k)
            spreadLanes(unit.R[k], savedRegisters[s][k], savedRegisters[2 + s][k], savedRegisters[4 + s][k]);
        for (int c = 0; c < 3; ++c) savedWritePositions[2 * c + s] = static_cast<float>(unit.writePos[c]);
    }
}

inline PluratorEffect::LaneControls PluratorEffect::laneControls() const {
    using brevo::nativefx::truncToInt;
    const auto& L = controlLags;
    const float pan2 = std::max(L[Pan2Lag].value, -1.f), pan3 = std::max(L[Pan3Lag].value, -1.f);
    const int i2 = truncToInt((std::min(pan2, 1.f) + 1.f) * 2047.f) & 0xFFF;
    const int i3 = truncToInt((std::min(pan3, 1.f) + 1.f) * 2047.f) & 0xFFF;
    return LaneControls{3.f * L[NoiseLag].value,
                        L[Level1].value,
                        L[Level2].value,
                        L[Level3].value,
                        {panTableL[i2], panTableR[i2]},
                        {panTableL[i3], panTableR[i3]}};
}

inline float PluratorEffect::panSum(const LaneControls& k, const float* out, int side) {
    float a = panSumTerm(k.g1 * out[0] * 0.59f);
    a = static_cast<float>(static_cast<double>(a) + static_cast<double>(k.g2 * out[1] * k.pan2[side]) / 0.59);
    a = static_cast<float>(static_cast<double>(a) + static_cast<double>(k.g3 * out[2] * k.pan3[side]) / 0.59);
    return a;
}

inline void PluratorEffect::runCombs(float* __restrict upL, float* __restrict upR) {
    // The reciprocal-square-root estimate of 1.
    constexpr float noiseScale = 0.998046875f;
    const float* const soft = brevo::nativefx::shapeTable(vlk::waveshapers::wst_soft);
    LaneControls k = laneControls();
    // The followers stay in registers over the loop: the blocks written could alias members.
    float fL = followerL, fR = followerR;
    const float follow = followerCoefficient;
    for (int j = 0; j < os_block; ++j) {
        fL = upL[j] + (fL - upL[j]) * follow;
        fR = upR[j] + (fR - upR[j]) * follow;
        const float nL = -1.f + 2.f * storage->random_unit();
        const float nR = -1.f + 2.f * storage->random_unit();
        const float exL = upL[j] + k.noise * fL * nL * noiseScale;
        const float exR = upR[j] + k.noise * fR * nR * noiseScale;
        alignas(16) float outL[4], outR[4];
        _mm_store_ps(outL, vlk::filters::COMBquad_SSE2<vlk::filters::comb_line_length>(&combUnits[0],
                                                                                       _mm_set1_ps(exL)));
        _mm_store_ps(outR, vlk::filters::COMBquad_SSE2<vlk::filters::comb_line_length>(&combUnits[1],
                                                                                       _mm_set1_ps(exR)));
        upL[j] = brevo::nativefx::shapeFrom(soft, panSum(k, outL, 0));
        upR[j] = brevo::nativefx::shapeFrom(soft, panSum(k, outR, 1));
        // The lags step at the host rate, every other sample of the doubled rate.
        if ((j & 1) == 0) {
            for (auto& lag : controlLags) lag.process();
            k = laneControls();
        }
    }
    followerL = fL;
    followerR = fR;
}
