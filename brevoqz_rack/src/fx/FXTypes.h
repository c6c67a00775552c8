#pragma once
// What every effect module type is made of: the record and hooks one header per type in fx/types/
// fills (FXConfig<N>), the panel's layout helpers, the engine-value conversions a preset goes
// through, and the edge latch of the trigger inputs.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <rack.hpp>

#include "BrevoQZ.h"
#include "ControlTypes.h"
#include "Parameter.h"
#include "dsp/effects/Effect.h"
#include "dsp/effects/EffectChoiceNames.h"
#include "layout/LayoutItem.h"

namespace vlk::brevoqz_rack::fx {

/** The counts and flags the FX module of one effect type is told apart by, besides its hooks. */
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

/** A parameter's modulation in units of its range, as the inputs and depths give it, past the
 * knob's range as far as they go; a non-finite amount (a NaN or an infinity on a modulation input)
 * modulates nothing. */
inline float finiteModulation(float amount) {
    return std::isfinite(amount) ? amount : 0.f;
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

/** What an effect type adds to the FX module: its record (slug, counts, flags), its engine effect
 * and its hooks; one specialisation per type, each in its own header in fx/types/. */
template <int N>
struct FXConfig;

namespace fxlayout {
using layout::LayoutItem;

// Columns 1 to 4 and the means of neighbouring columns.
inline constexpr float C1 = 9.48f, C2 = 23.48f, C3 = 37.48f, C4 = 51.48f;
inline constexpr float C12 = (C1 + C2) / 2, C23 = (C2 + C3) / 2, C34 = (C3 + C4) / 2;
// The rows.
inline constexpr float PLAIN_LCD = 14.9f, LARGE = 26.f, MEDIUM = 28.5f, TOP = 31.f, FEATURE = 37.f,
                       MIDDLE = 51.f, BOTTOM = 71.f;

inline LayoutItem item(LayoutItem::Type type, const std::string& label, int id, float x, float y,
                       float span = 0.f) {
    LayoutItem r;
    r.type = type;
    r.label = label;
    r.id = id;
    r.xMM = x;
    r.yMM = y;
    r.span = span;
    return r;
}
inline LayoutItem knob9(const std::string& l, int id, float x, float y) {
    return item(LayoutItem::KNOB9, l, id, x, y);
}
inline LayoutItem knob12(const std::string& l, int id, float x, float y) {
    return item(LayoutItem::KNOB12, l, id, x, y);
}
inline LayoutItem knob14(const std::string& l, int id, float x, float y) {
    return item(LayoutItem::KNOB14, l, id, x, y);
}
inline LayoutItem knob16(const std::string& l, int id, float x, float y) {
    return item(LayoutItem::KNOB16, l, id, x, y);
}
inline LayoutItem input(const std::string& l, int id, float x, float y) {
    return item(LayoutItem::INPUT_PORT, l, id, x, y);
}
inline LayoutItem output(const std::string& l, int id, float x, float y) {
    return item(LayoutItem::OUTPUT_PORT, l, id, x, y);
}
inline LayoutItem power(int id, float x, float y, float span) {
    return item(LayoutItem::POWER_SWITCH, "", id, x, y, span);
}
inline LayoutItem extend(int id, float x, float y, float span) {
    return item(LayoutItem::EXTENDED_SWITCH, "", id, x, y, span);
}
inline LayoutItem group(const std::string& l, float x, float y, float span) {
    return item(LayoutItem::GROUP_LABEL, l, -1, x, y, span);
}
inline LayoutItem label(const std::string& l, float x, float y, float span) {
    return item(LayoutItem::LABEL, l, -1, x, y, span);
}
inline LayoutItem withExtra(LayoutItem r, const std::string& key) {
    r.extras[key] = 1.f;
    return r;
}
/** An LCD background on the plain LCD row, with no rules. */
inline LayoutItem plainLCD() {
    LayoutItem r;
    r.type = LayoutItem::LCD_BACKGROUND;
    r.yMM = PLAIN_LCD;
    return r;
}
/** An LCD menu item over the whole width of the LCD. */
inline LayoutItem fullMenuItem(const std::string& l, int id) {
    LayoutItem r = LayoutItem::createLeftMenuItem(l, id);
    r.extras.clear();
    return r;
}
}  // namespace fxlayout

/** The hooks every type has; a type's FXConfig overrides those it needs. */
struct FXConfigDefaults {
    /** What only this type's module keeps between samples, beside the module's own state. */
    struct State {};
    static constexpr std::array<StageSwitch, 0> stageSwitches{};
    template <class M>
    static void configSpecificParams(M*) {}
    template <class M>
    static void configExtraInputs(M*) {}
    template <class M>
    static void configExtraOutputs(M*) {}
    template <class M>
    static void processSpecificParams(M*) {}
    template <class M>
    static void processExtraInputs(M*, int) {}
    template <class M>
    static void adjustParamsBasedOnState(M*) {}
    template <class M>
    static void addFXSpecificMenuItems(M*, rack::ui::Menu*) {}

    /** A slot past the modulated ones that the effect may still type last (-1: none), besides the
     * last modulated slot. */
    static constexpr int unmodulatedLastSlot = -1;
    /** How hot the inputs drive the effect, as a factor on the usual fifth per volt. */
    static constexpr double inputDrive = 1.0;
    /** The effect's output before it leaves the module. */
    static float shapeOutput(float sample) { return sample; }
    /** The sideband also feeds the engine's audio input at the oversampled rate; a newly patched
     * sideband starts that upsampler from rest. */
    static constexpr bool upsamplesSideband = false;
    static constexpr bool startsPolyphonic = false;
    /** The panel's four-light selector of slot 1's shape. */
    static constexpr bool hasShapeSelector = false;
    /** The effect's own outputs of a block of one channel. */
    template <class M>
    static void publishExtraOutputs(M*, Effect*, int) {}
};

/** The low- and high-cut switches of Reverb 1, Chorus and Ring Modulator, on by default. */
template <class M>
void configCutSwitches(M* m) {
    m->configOnOff(60, 1.f, "Enable Low Cut");
    m->configOnOff(61, 1.f, "Enable High Cut");
}

}  // namespace vlk::brevoqz_rack::fx
