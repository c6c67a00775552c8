#pragma once
// What the twenty effect modules differ in besides their FXConfig hooks: one record per effect type
// (slug, counts of parameters, ports and modulated engine parameters, clocked or not), the
// engine-value conversions a preset goes through, and the edge latch of the trigger inputs.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include <rack.hpp>

#include "BrevoQZ.h"
#include "ControlTypes.h"
#include "Parameter.h"
#include "dsp/effects/EffectChoiceNames.h"

namespace vlk::brevoqz_rack::fx {

/** Everything the FX module of one effect type is told apart by, besides its FXConfig hooks. */
struct FXTypeRecord {
    fx_type type;
    const char* slug;
    // 0..11 engine slots, 12..59 depths, then the type's own; "Show Mod" follow.
    int ownParams;
    int inputs;
    int outputs;
    int nPar;          // engine parameters 0..nPar-1 take modulation and are written every block
    bool clocked;      // the clock input sets the engine's tempo
    bool hasSideband;  // the sideband pair feeds the effect's second input
    int latchCount;    // trigger latches: one per channel for a per-channel trigger, plus a button's
};

// One row per FX module (the registry gives the order the host sees).
// type, slug, ownParams, inputs, outputs, nPar, clocked, hasSideband, latchCount
// clang-format off
inline constexpr std::array<FXTypeRecord, 20> fxTypeTable{{
    {fxt_reverb, "BrevoQZFXReverb", 62, 9, 2, 11, false, false, 1},
    {fxt_phaser, "BrevoQZFXPhaser", 61, 9, 2, 12, true, false, 1},
    {fxt_rotaryspeaker, "BrevoQZFXRotarySpeaker", 61, 9, 2, 8, true, false, 1},
    {fxt_distortion, "BrevoQZFXDistortion", 62, 9, 2, 12, false, false, 1},
    {fxt_freqshift, "BrevoQZFXFrequencyShifter", 61, 9, 2, 5, true, false, 1},
    {fxt_chorus4, "BrevoQZFXChorus", 62, 9, 2, 8, true, false, 1},
    {fxt_vocoder, "BrevoQZFXVocoder", 60, 9, 2, 12, false, true, 1},
    {fxt_reverb2, "BrevoQZFXReverb2", 60, 9, 2, 10, false, false, 1},
    {fxt_flanger, "BrevoQZFXFlanger", 60, 9, 2, 11, true, false, 1},
    {fxt_ringmod, "BrevoQZFXRingMod", 62, 9, 2, 9, false, true, 1},
    {fxt_dravik, "BrevoQZFXDravik", 60, 9, 2, 12, true, false, 1},
    {fxt_resonator, "BrevoQZFXResonator", 63, 9, 2, 12, false, false, 1},
    {fxt_kest, "BrevoQZFXKest", 61, 10, 2, 4, false, false, 1},
    {fxt_exciter, "BrevoQZFXExciter", 60, 9, 2, 5, false, false, 1},
    {fxt_ensemble, "BrevoQZFXEnsemble", 60, 9, 2, 11, false, false, 1},
    {fxt_plurator, "BrevoQZFXPlurator", 61, 9, 2, 12, false, false, 1},
    {fxt_fogwen, "BrevoQZFXFogwen", 62, 11, 2, 12, false, false, 16},
    {fxt_spring_reverb, "BrevoQZFXSpringReverb", 61, 10, 2, 8, false, false, 17},
    {fxt_bramblor, "BrevoQZFXBramblor", 62, 9, 4, 8, false, false, 1},
    {fxt_tarrow, "BrevoQZFXTarrow", 60, 9, 2, 11, false, false, 1},
}};
// clang-format on

constexpr FXTypeRecord recordOf(int type) {
    for (const FXTypeRecord& r : fxTypeTable)
        if (r.type == type) return r;
    return {static_cast<fx_type>(type), "", 60, 9, 2, 12, false, false, 1};
}

/** A switch parameter of the module that turns an engine slot's stage on (its `deactivated` flag is
 * the switch's opposite) or its extended range on. fromPreset: applying a preset sets the switch
 * from the preset's flag of that slot. */
struct StageSwitch {
    enum Kind : uint8_t { ACTIVATE, EXTEND };
    int param;
    int slot;
    Kind kind;
    bool fromPreset;
};

/** A switch is on strictly above one half; NaN is off. */
inline bool switchOn(float value) {
    return value > 0.5f;
}

/** v truncated toward zero, held to the integer range; NaN reads as the lowest integer. */
inline int32_t saturatingTruncate(float v) {
    if (!(v >= -2147483648.f)) return std::numeric_limits<int32_t>::min();
    if (v >= 2147483648.f) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

/** A parameter's modulation in units of its range, held to what four inputs at +-10 V at full depth
 * give (+-4); a non-finite amount modulates nothing. An effect never sees a parameter that no
 * voltage a module can send would reach. */
inline float heldModulation(float amount) {
    if (!std::isfinite(amount)) return 0.f;
    return std::clamp(amount, -4.f, 4.f);
}

/** The 0..1 position of engine value v for parameter p, unclamped: the mapping of the parameter's
 * own normalised value, applied to v. */
inline float presetPosition(const Parameter& p, float v) {
    if (p.ctrltype == ctl_none) return 0.f;
    switch (p.valtype) {
        case valtype_float: {
            const float lo = p.loadMin().f;
            return (v - lo) / (p.loadMax().f - lo);
        }
        case valtype_int: {
            const int64_t k = saturatingTruncate(v);
            const float num = static_cast<float>(k - static_cast<int64_t>(p.min_value.i));
            const float den = static_cast<float>(static_cast<int64_t>(p.max_value.i) - p.min_value.i);
            return static_cast<float>(0.005 + 0.99 * static_cast<double>(num) / static_cast<double>(den));
        }
        case valtype_bool:
            return v > 0.5f ? 1.f : 0.f;
        default:
            return 0.f;
    }
}

/** One edge detector of a trigger input or button: low (0) or high (1). From low, a value at or
 * above 0.55 makes it high and fires; from high, a value at or below `fall` makes it low. */
inline bool stepLatch(uint8_t& state, float value, float fall) {
    if (state == 0) {
        if (value >= 0.55f) {
            state = 1;
            return true;
        }
        return false;
    }
    if (value <= fall) state = 0;
    return false;
}

/** The voltage an extra input gives processing channel c: its own channel when the cable is
 * polyphonic, else channel 0. False when that channel lies beyond what a port holds. */
template <class Port>
bool extraInputVoltage(const Port& port, int c, float& voltage) {
    const int index = port.getChannels() > 1 ? c : 0;
    if (index > 3) return false;
    voltage = port.getVoltage(index);
    return true;
}

}  // namespace vlk::brevoqz_rack::fx
