#include "ConditionerEffect.h"

#include <algorithm>
#include <cmath>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"
#include "dsp/OscillatorUtilities.h"

namespace {
constexpr double kTwoPi440 = 2764.601535159018;
constexpr float kBassNote = -30.f, kTrebleNote = 57.f;  // 77.78 Hz and 11839.82 Hz
constexpr float kMeterCeiling = 8.f;
constexpr int kMeterInL = 0, kMeterInR = 1, kMeterGain = 2, kMeterOutL = 4, kMeterOutR = 5;

float blockPeak(const float* x) {
    float m = 0.f;
    for (int k = 0; k < Effect::block_size; ++k) m = std::max(m, std::fabs(x[k]));
    return m;
}
}  // namespace

namespace {
using slot_spec::flagOnly;
using slot_spec::off;
using slot_spec::S;
using slot_spec::typed;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S conditionerSlots[] = {flagOnly(0, "Bass", 127, 1, S::Clear),
                                  flagOnly(1, "Treble", 127, 1, S::Clear),
                                  typed(2, "Width", 5, 3),
                                  typed(3, "Balance", 5, 5),
                                  typed(4, "Threshold", 31, 13),
                                  typed(5, "Attack Rate", 5, 13),
                                  typed(6, "Release Rate", 5, 13),
                                  typed(7, "Gain", 31, 15),
                                  off(8, "Side Low Cut", 40, -7, -60.f)};
}  // namespace

ConditionerEffect::ConditionerEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(conditionerSlots)),
      bass_band(storage),
      treble_band(storage),
      side_low_cut(storage) {
    std::fill(vu_levels, vu_levels + 24, 0.f);
    vu_levels[kMeterGain] = 1.f;
}

void ConditionerEffect::init() {
    setvars();
    write_index = 0;
    attack_state = release_state = limiter_gain = 1.f;
    gain_source = NAN;
    std::fill(std::begin(peak_tree), std::end(peak_tree), 0.f);
    std::fill(std::begin(lookahead_left), std::end(lookahead_left), 0.f);
    std::fill(std::begin(lookahead_right), std::end(lookahead_right), 0.f);
    vu_levels[kMeterInL] = vu_levels[kMeterInR] = vu_levels[kMeterOutL] = vu_levels[kMeterOutR] = 0.f;
    vu_levels[kMeterGain] = 1.f;
}

void ConditionerEffect::handleStreamingMismatches(int streamingRevision, int /*currentRevision*/) {
    if (streamingRevision > 16) return;
    if (streamingRevision <= 15) fx_storage->p[Bass].deactivated = fx_storage->p[Treble].deactivated = false;
    fx_storage->p[SideLowCut].value.f = -60.f;
    fx_storage->p[SideLowCut].deactivated = true;
}

void ConditionerEffect::setvars() {
    const double inv = storage->sampleRateDoubleInv;
    const auto omega = [&](float note) {
        return kTwoPi440 * storage->note_to_pitch_ignoring_tuning(note) * inv;
    };
    if (bass_design.needs(bass_band, kBassNote, inv, 2.0, *param_float[Bass]))
        bass_band.coeff_peakEQ(omega(kBassNote), 2.0, *param_float[Bass]);
    if (treble_design.needs(treble_band, kTrebleNote, inv, 2.0, *param_float[Treble]))
        treble_band.coeff_peakEQ(omega(kTrebleNote), 2.0, *param_float[Treble]);
    const auto note = static_cast<float>(static_cast<double>(*param_float[SideLowCut]) / 12 * 12);
    if (side_design.needs(side_low_cut, note, inv, 0.4)) side_low_cut.coeff_HP(omega(note), 0.4);
}

void ConditionerEffect::fallMeters() {
    const float f = storage->vuFalloff;
    for (int i : {kMeterInL, kMeterInR, kMeterOutL, kMeterOutR})
        vu_levels[i] = std::min(vu_levels[i] * f, kMeterCeiling);
}

void ConditionerEffect::process(float* dataL, float* dataR) {
    fallMeters();
    const float ka = squaredRate(0.001f, *param_float[Attack]);
    const float kr = squaredRate(0.0001f, *param_float[Release]);
    setvars();
    if (!fx_storage->p[Bass].deactivated) bass_band.process_block(dataL, dataR);
    if (!fx_storage->p[Treble].deactivated) treble_band.process_block(dataL, dataR);

    const float g = storage->db_to_linear(-*param_float[Threshold]);
    const float b = *param_float[Balance];
    left_gain.setTargetSmoothed(std::clamp(1.f - b, -1.f, 1.f) * 0.5f * g);
    right_gain.setTargetSmoothed(std::clamp(1.f + b, -1.f, 1.f) * 0.5f * g);
    width.setTargetSmoothed(std::clamp(*param_float[Width], -1.f, 1.f));
    output_gain.setTargetSmoothed(storage->db_to_linear(*param_float[Gain]));

    alignas(16) float side[block_size];
    for (int k = 0; k < block_size; ++k) side[k] = (dataL[k] - dataR[k]) * 0.5f;
    if (!fx_storage->p[SideLowCut].deactivated) side_low_cut.filter_mono(side);
    for (int k = 0; k < block_size; ++k) {
        const float mid = (dataL[k] + dataR[k]) * 0.5f;
        const float s = side[k] * width.ramp[k];
        dataL[k] = (mid + s) * left_gain.ramp[k];
        dataR[k] = (mid - s) * right_gain.ramp[k];
    }
    vu_levels[kMeterInL] = std::max(vu_levels[kMeterInL], blockPeak(dataL));
    vu_levels[kMeterInR] = std::max(vu_levels[kMeterInR], blockPeak(dataR));

    limit(dataL, dataR, ka, kr);
    output_gain.scaleStereo(dataL, dataR);
    vu_levels[kMeterGain] = limiter_gain;
    vu_levels[kMeterOutL] = std::max(vu_levels[kMeterOutL], blockPeak(dataL));
    vu_levels[kMeterOutR] = std::max(vu_levels[kMeterOutR], blockPeak(dataR));
}

void ConditionerEffect::limit(float* dataL, float* dataR, float ka, float kr) {
    // Where each level of the tree starts: leaves, then halves up to the root.
    static constexpr int levelBase[8] = {0, 128, 192, 224, 240, 248, 252, 254};
    for (int k = 0; k < block_size; ++k) {
        const int p = write_index;
        // max(1, sqrt(2X)) without the root when 2X is at most 1 (or NaN, which max also drops).
        const float twice = 2.f * peak_tree[254];
        const float level = twice > 1.f ? std::sqrt(twice) : 1.f;
        attack_state = ka * level + (1.f - ka) * attack_state;
        const float r = kr * attack_state + (1.f - kr) * release_state;
        const float released = std::max(attack_state, r);
        // The estimate is costly where it is emulated; a level that holds keeps its gain.
        if (released != gain_source) limiter_gain = reciprocalRefined(released);
        gain_source = release_state = released;

        const float outL = lookahead_left[p] * limiter_gain;
        const float outR = lookahead_right[p] * limiter_gain;
        lookahead_left[p] = dataL[k];
        lookahead_right[p] = dataR[k];
        const float m = std::fabs(dataR[k]) <= std::fabs(dataL[k]) ? dataL[k] : dataR[k];
        // Up the path from the new leaf, each node the max of its left and right child in that
        // order; the running value stays in a register instead of being read back.
        float v = m * m;
        peak_tree[p] = v;
        for (int level = 1; level < 8; ++level) {
            const int child = p >> (level - 1);
            const float sibling = peak_tree[levelBase[level - 1] + (child ^ 1)];
            v = (child & 1) ? std::max(sibling, v) : std::max(v, sibling);
            float& node = peak_tree[levelBase[level] + (child >> 1)];
            if (node == v) break;  // unchanged here, so unchanged all the way up
            node = v;
        }
        write_index = (p + 1) & (lookahead - 1);
        dataL[k] = outL;
        dataR[k] = outR;
    }
}

void ConditionerEffect::process_only_control() {
    fallMeters();
    const float ka = squaredRate(0.001f, *param_float[Attack]);
    const float kr = squaredRate(0.0001f, *param_float[Release]);
    for (int k = 0; k < block_size; ++k) {
        attack_state = ka + (1.f - ka) * attack_state;
        const float r = kr * attack_state + (1.f - kr) * release_state;
        release_state = std::max(attack_state, r);
    }
    limiter_gain = 1.f / release_state;
    gain_source = NAN;
    vu_levels[kMeterGain] = limiter_gain;
}

int ConditionerEffect::vu_type(int id) {
    return id == 0 || id == 2 ? 2 : id == 1 ? 3 : 0;
}

int ConditionerEffect::vu_ypos(int id) {
    return id >= 0 && id <= 2 ? 17 + 2 * id : 0;
}

const char* ConditionerEffect::group_label(int id) {
    static const char* const labels[] = {"EQ", "Stereo", "Limiter", "Output"};
    return id >= 0 && id < 4 ? labels[id] : nullptr;
}

int ConditionerEffect::group_label_ypos(int id) {
    static constexpr int rows[] = {1, 7, 15, 29};
    return id >= 0 && id < 4 ? rows[id] : 0;
}
