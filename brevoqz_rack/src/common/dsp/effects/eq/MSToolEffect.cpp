#include "MSToolEffect.h"

#include <algorithm>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"
#include "dsp/effects/EffectSlotLookup.h"

namespace {
using M = MSToolEffect;

// A peaking band's frequency shows switched off while its gain is.
struct EQD : public FollowsDriverDeactivation {
    Parameter* getPrimaryDeactivationDriver(const Parameter* p) const override {
        FxStorage* slot = nullptr;
        switch (effectSlotIndex(p, slot)) {
            case M::MidFreq:
                return &slot->p[M::MidGain];
            case M::SideFreq:
                return &slot->p[M::SideGain];
            default:
                return nullptr;
        }
    }
};

constexpr double kTwoPi440 = 2764.601535159018;
constexpr double kCutQ = 0.4;
constexpr double kPeakOctaves = 1.0;
}  // namespace

namespace {
using slot_spec::off;
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S midSideToolSlots[] = {val(0, "Matrix", 156, 1, 0.f),    off(1, "Low Cut", 40, 3, -60.f),
                                  off(2, "Gain", 126, 3, 0.f),      val(3, "Frequency", 38, 3, -6.6304898f),
                                  off(4, "High Cut", 41, 3, 70.f),  off(5, "Low Cut", 40, 5, -60.f),
                                  off(6, "Gain", 126, 5, 0.f),      val(7, "Frequency", 38, 5, 50.2131f),
                                  off(8, "High Cut", 41, 5, 70.f),  val(9, "Mid Gain", 34, 7, 0.f),
                                  val(10, "Side Gain", 34, 7, 0.f), val(11, "Balance", 7, 7, 0.f)};
}  // namespace

MSToolEffect::MSToolEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(midSideToolSlots)),
      mid(storage),
      side(storage) {}

void MSToolEffect::init_ctrltypes() {
    SlotTableEffect::init_ctrltypes();
    static EQD eqGroupDeact;
    fx_storage->p[MidFreq].dynamic_deactivation = &eqGroupDeact;
    fx_storage->p[SideFreq].dynamic_deactivation = &eqGroupDeact;
}

void MSToolEffect::init() {
    setvars(true);
    for (Chain* c : {&mid, &side})
        for (Biquad* b : {&c->low_cut, &c->peak, &c->high_cut}) b->reset();
}

double MSToolEffect::omegaOf(int slot) const {
    return kTwoPi440 * storage->note_to_pitch_ignoring_tuning(*param_float[slot]) *
           storage->sampleRateDoubleInv;
}

void MSToolEffect::designChain(Chain& c, int lowCut, int gain, int freq, int highCut) {
    const double t = storage->sampleRateDoubleInv;
    if (c.low_cut_design.needs(c.low_cut, *param_float[lowCut], t, kCutQ))
        c.low_cut.coeff_HP(omegaOf(lowCut), kCutQ);
    if (c.peak_design.needs(c.peak, *param_float[freq], t, kPeakOctaves, *param_float[gain]))
        c.peak.coeff_peakEQ(omegaOf(freq), kPeakOctaves, *param_float[gain]);
    if (c.high_cut_design.needs(c.high_cut, *param_float[highCut], t, kCutQ))
        c.high_cut.coeff_LP(omegaOf(highCut), kCutQ);
}

void MSToolEffect::setvars(bool initial) {
    if (initial) {
        for (auto* g : {&mid_gain, &side_gain, &left_gain, &right_gain}) g->setInstant(1.f);
        return;
    }
    designChain(mid, MidLowCut, MidGain, MidFreq, MidHighCut);
    designChain(side, SideLowCut, SideGain, SideFreq, SideHighCut);
}

void MSToolEffect::runChain(Chain& c, float* block, int lowCut, int gain, int highCut) {
    if (!fx_storage->p[lowCut].deactivated) c.low_cut.filter_mono(block);
    if (!fx_storage->p[gain].deactivated) c.peak.filter_mono(block);
    if (!fx_storage->p[highCut].deactivated) c.high_cut.filter_mono(block);
}

void MSToolEffect::process(float* dataL, float* dataR) {
    setvars(false);
    mid_gain.setTargetSmoothed(storage->db_to_linear(*param_float[MidLevel]));
    side_gain.setTargetSmoothed(storage->db_to_linear(*param_float[SideLevel]));
    const float balance = *param_float[Balance];
    left_gain.setTargetSmoothed(std::clamp(1.f - balance, -1.f, 1.f));
    right_gain.setTargetSmoothed(std::clamp(1.f + balance, -1.f, 1.f));

    const int matrix = *param_int[Matrix];
    alignas(16) float M[block_size], S[block_size];
    if (matrix == DecodeOnly) {
        std::copy(dataL, dataL + block_size, M);
        std::copy(dataR, dataR + block_size, S);
    } else {
        for (int k = 0; k < block_size; ++k) {
            M[k] = (dataL[k] + dataR[k]) * 0.5f;
            S[k] = (dataL[k] - dataR[k]) * 0.5f;
        }
    }
    runChain(mid, M, MidLowCut, MidGain, MidHighCut);
    runChain(side, S, SideLowCut, SideGain, SideHighCut);
    for (int k = 0; k < block_size; ++k) {
        M[k] *= mid_gain.ramp[k];
        S[k] *= side_gain.ramp[k];
    }
    if (matrix == EncodeOnly) {
        std::copy(M, M + block_size, dataL);
        std::copy(S, S + block_size, dataR);
    } else {
        for (int k = 0; k < block_size; ++k) {
            dataL[k] = M[k] + S[k];
            dataR[k] = M[k] - S[k];
        }
    }
    for (int k = 0; k < block_size; ++k) {
        dataL[k] *= left_gain.ramp[k];
        dataR[k] *= right_gain.ramp[k];
    }
}

const char* MSToolEffect::group_label(int id) {
    static const char* const labels[] = {"Options", "Mid Filter", "Side Filter", "Output"};
    return id >= 0 && id < 4 ? labels[id] : nullptr;
}

int MSToolEffect::group_label_ypos(int id) {
    static constexpr int rows[] = {1, 5, 15, 25};
    return id >= 0 && id < 4 ? rows[id] : 0;
}
