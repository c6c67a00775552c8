#pragma once
// What each effect type adds to the FX module: its own switches and the stages they turn on, extra
// inputs and outputs with their per-block work, menu items and the panel's item list. A hook a
// type does not declare is FXConfigDefaults', which does nothing. Included by FX.h only.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <rack.hpp>

#include "layout/LayoutItem.h"

namespace vlk::brevoqz_rack::fx {

/** The four standard columns of an effect panel, 14 mm apart. */
struct FXLayoutHelper {
    static std::vector<float> standardColumns_MM() { return {9.48f, 23.48f, 37.48f, 51.48f}; }
};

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

template <>
struct FXConfig<fxt_reverb> : FXConfigDefaults {
    static constexpr bool hasShapeSelector = true;
    static constexpr std::array<StageSwitch, 2> stageSwitches{
        {{60, 5, StageSwitch::ACTIVATE, true}, {61, 8, StageSwitch::ACTIVATE, true}}};
    template <class M>
    static void configSpecificParams(M* m) {
        configCutSwitches(m);
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob14("SIZE", 2, C12, LARGE),
                knob14("DECAY", 3, C34, LARGE),
                knob9("LO CUT", 5, C1, MIDDLE),
                power(60, C1, MIDDLE, -1),
                knob9("", 6, C2, MIDDLE),
                knob9("", 7, C3, MIDDLE),
                label("FREQ - PEAK - GAIN", C2, MIDDLE, 2),
                knob9("HI CUT", 8, C4, MIDDLE),
                power(61, C4, MIDDLE, 1),
                withExtra(withExtra(group("EQ", C1, MIDDLE, 4), "SHORTLEFT"), "SHORTRIGHT"),
                knob9("PRE DLY", 0, C1, BOTTOM),
                knob9("DAMPING", 4, C2, BOTTOM),
                knob9("WIDTH", 10, C3, BOTTOM),
                knob9("MIX", 9, C4, BOTTOM),
                LayoutItem::createGrouplabel("OUTPUT", C3, BOTTOM, 2),
                plainLCD()};
    }
};

template <>
struct FXConfig<fxt_phaser> : FXConfigDefaults {
    static constexpr std::array<StageSwitch, 1> stageSwitches{{{60, 11, StageSwitch::ACTIVATE, true}}};
    template <class M>
    static void configSpecificParams(M* m) {
        m->configOnOff(60, 1.f, "Enable Tone Filter");
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob9("RATE", 3, C1, TOP),
                knob9("DEPTH", 4, C2, TOP),
                knob9("STEREO", 5, C3, TOP),
                knob9("TONE", 11, C4, TOP),
                power(60, C4, TOP, 1),
                knob9("SPREAD", 9, C1, MIDDLE),
                knob9("CENTER", 0, C2, MIDDLE),
                knob9("SHARP", 2, C3, MIDDLE),
                knob9("FEEDBACK", 1, C4, MIDDLE),
                group("STAGES", C1, MIDDLE, 4),
                input("CLOCK", 4, C1, BOTTOM),
                knob9("WIDTH", 7, C3, BOTTOM),
                knob9("MIX", 6, C4, BOTTOM),
                LayoutItem::createGrouplabel("OUTPUT", C3, BOTTOM, 2),
                LayoutItem::createPresetPlusOneArea(),
                LayoutItem::createLeftMenuItem("WAVE", 10),
                LayoutItem::createRightMenuItem("STAGES", 8)};
    }
};

template <>
struct FXConfig<fxt_rotaryspeaker> : FXConfigDefaults {
    static constexpr std::array<StageSwitch, 1> stageSwitches{{{60, 4, StageSwitch::ACTIVATE, true}}};
    template <class M>
    static void configSpecificParams(M* m) {
        m->template configParam<rack::engine::ParamQuantity>(60, 0.f, 1.f, 1.f, "Enable Drive");
        m->params[60].setValue(1.f);
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob12("HORN", 0, C12, TOP),
                knob12("ROTOR", 3, C34, TOP),
                input("CLOCK", 4, C12, MIDDLE),
                knob9("DRIVE", 4, C34, MIDDLE),
                power(60, C34, MIDDLE, 1),
                knob9("DOPPLER", 1, C1, BOTTOM),
                knob9("TREM", 2, C2, BOTTOM),
                group("MOD", C1, BOTTOM, 2),
                knob9("WIDTH", 6, C3, BOTTOM),
                knob9("MIX", 7, C4, BOTTOM),
                group("OUTPUT", C3, BOTTOM, 2),
                LayoutItem::createPresetPlusOneArea(),
                item(LayoutItem::LCD_MENU_ITEM, "MODEL", 5, 0.f, 19.f)};
    }
};

template <>
struct FXConfig<fxt_distortion> : FXConfigDefaults {
    static constexpr std::array<StageSwitch, 2> stageSwitches{
        {{60, 3, StageSwitch::ACTIVATE, true}, {61, 9, StageSwitch::ACTIVATE, true}}};
    template <class M>
    static void configSpecificParams(M* m) {
        m->configOnOff(60, 1.f, "Enable Pre High Cut");
        m->configOnOff(61, 1.f, "Enable Post High Cut");
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob12("DRIVE", 4, C12, MEDIUM),
                knob12("FEEDBACK", 5, C34, MEDIUM),
                knob9("GAIN", 0, C1, MIDDLE),
                knob9("FREQ", 1, C2, MIDDLE),
                knob9("BW", 2, C3, MIDDLE),
                knob9("HI CUT", 3, C4, MIDDLE),
                power(60, C4, MIDDLE, 1),
                withExtra(group("PRE-EQ", C1, MIDDLE, 4), "SHORTRIGHT"),
                knob9("GAIN", 6, C1, BOTTOM),
                knob9("FREQ", 7, C2, BOTTOM),
                knob9("BW", 8, C3, BOTTOM),
                knob9("HI CUT", 9, C4, BOTTOM),
                power(61, C4, BOTTOM, 1),
                withExtra(LayoutItem::createGrouplabel("POST-EQ", C1, BOTTOM, 4), "SHORTRIGHT"),
                LayoutItem::createPresetPlusOneArea(),
                item(LayoutItem::LCD_MENU_ITEM, "MODEL", 11, 0.f, 19.f)};
    }
};

template <>
struct FXConfig<fxt_freqshift> : FXConfigDefaults {
    static constexpr std::array<StageSwitch, 1> stageSwitches{{{60, 0, StageSwitch::EXTEND, false}}};
    template <class M>
    static void configSpecificParams(M* m) {
        m->configOnOff(60, 0.f, "Extend Frequency");
        // The TIME knob stops at the engine value 0: only the shorter half of the range is offered.
        const Parameter& time = m->fxStorage->p[2];
        m->paramQuantities[2]->maxValue = -time.min_value.f / (time.max_value.f - time.min_value.f);
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob14("LEFT", 0, C12, FEATURE),
                extend(60, C12, FEATURE, 2.75f),
                knob14("RIGHT", 1, C34, FEATURE),
                input("CLOCK", 4, C1, BOTTOM),
                knob9("TIME", 2, C2, BOTTOM),
                knob9("FEEDBACK", 3, C3, BOTTOM),
                group("DELAY", C1, BOTTOM, 3),
                knob9("MIX", 4, C4, BOTTOM),
                item(LayoutItem::LCD_BACKGROUND, "ERR", -1, -1.f, PLAIN_LCD)};
    }
};

template <>
struct FXConfig<fxt_chorus4> : FXConfigDefaults {
    static constexpr std::array<StageSwitch, 2> stageSwitches{
        {{60, 4, StageSwitch::ACTIVATE, true}, {61, 5, StageSwitch::ACTIVATE, true}}};
    template <class M>
    static void configSpecificParams(M* m) {
        configCutSwitches(m);
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob14("RATE", 1, C12, LARGE),
                knob14("DEPTH", 2, C34, LARGE),
                input("CLOCK", 4, C12, MIDDLE),
                knob9("TIME", 0, C3, MIDDLE),
                knob9("FEEDBACK", 3, C4, MIDDLE),
                group("DELAY", C3, MIDDLE, 2),
                knob9("", 4, C1, BOTTOM),
                power(60, C1, BOTTOM, -1),
                knob9("", 5, C2, BOTTOM),
                power(61, C2, BOTTOM, 1),
                withExtra(withExtra(LayoutItem::createGrouplabel("EQ", C1, BOTTOM, 2), "SHORTLEFT"),
                          "SHORTRIGHT"),
                label("LO - CUT - HI", C1, BOTTOM, 2),
                knob9("WIDTH", 7, C3, BOTTOM),
                knob9("MIX", 6, C4, BOTTOM),
                LayoutItem::createGrouplabel("OUTPUT", C3, BOTTOM, 2),
                item(LayoutItem::LCD_BACKGROUND, "ERR", -1, -1.f, PLAIN_LCD)};
    }
};

template <>
struct FXConfig<fxt_vocoder> : FXConfigDefaults {
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob9("GAIN", 0, C1, TOP),
                knob9("GATE", 1, C2, TOP),
                LayoutItem::createGrouplabel("IN", C1, TOP, 2),
                knob9("", 6, C3, TOP),
                knob9("", 7, C4, TOP),
                LayoutItem::createGrouplabel("BAND RANGE", C3, TOP, 2),
                label("MIN - FREQ - MAX", C3, TOP, 2),
                knob9("RANGE", 9, C1, MIDDLE),
                knob9("CENTER", 10, C2, MIDDLE),
                input("L/MON", 2, C3, MIDDLE),
                input("RIGHT", 3, C4, MIDDLE),
                LayoutItem::createGrouplabel("MODULATOR", C1, MIDDLE, 4),
                knob9("FOLLOW", 2, C1, BOTTOM),
                knob9("RES", 3, C2, BOTTOM),
                LayoutItem::createGrouplabel("FILTER BANK", C1, BOTTOM, 2),
                knob9("MIX", 11, C4, BOTTOM),
                LayoutItem::createPresetPlusOneArea(),
                fullMenuItem("BANDS", 5)};
    }
};

template <>
struct FXConfig<fxt_reverb2> : FXConfigDefaults {
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob14("SIZE", 1, C12, LARGE),
                knob14("DECAY", 2, C34, LARGE),
                knob9("DIFFUSE", 3, C1, MIDDLE),
                knob9("MOD", 5, C2, MIDDLE),
                knob9("PRE DLY", 0, C1, BOTTOM),
                knob9("BUILDUP", 4, C2, BOTTOM),
                knob9("LO", 6, C3, MIDDLE),
                knob9("HI", 7, C4, MIDDLE),
                LayoutItem::createGrouplabel("DAMP", C3, MIDDLE, 2),
                knob9("WIDTH", 8, C3, BOTTOM),
                knob9("MIX", 9, C4, BOTTOM),
                LayoutItem::createGrouplabel("OUTPUT", C3, BOTTOM, 2),
                plainLCD()};
    }
};

template <>
struct FXConfig<fxt_flanger> : FXConfigDefaults {
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob12("RATE", 2, C12, MEDIUM),
                knob12("DEPTH", 3, C34, MEDIUM),
                input("CLOCK", 4, C1, MIDDLE),
                knob9("COUNT", 4, C2, MIDDLE),
                knob9("PITCH", 5, C3, MIDDLE),
                knob9("SPACING", 6, C4, MIDDLE),
                group("COMB", C2, MIDDLE, 3),
                knob9("DEPTH", 7, C1, BOTTOM),
                knob9("DAMPING", 8, C2, BOTTOM),
                LayoutItem::createGrouplabel("FEEDBACK", C1, BOTTOM, 2),
                knob9("WIDTH", 9, C3, BOTTOM),
                knob9("MIX", 10, C4, BOTTOM),
                LayoutItem::createGrouplabel("MIX", C3, BOTTOM, 2),
                LayoutItem::createPresetPlusTwoArea(),
                LayoutItem::createLeftMenuItem("MODE", 0),
                LayoutItem::createRightMenuItem("WAVE", 1)};
    }
};

template <>
struct FXConfig<fxt_ringmod> : FXConfigDefaults {
    static constexpr bool upsamplesSideband = true;
    static constexpr std::array<StageSwitch, 2> stageSwitches{
        {{60, 6, StageSwitch::ACTIVATE, true}, {61, 7, StageSwitch::ACTIVATE, true}}};
    template <class M>
    static void configSpecificParams(M* m) {
        configCutSwitches(m);
    }
    /** A patched sideband is the carrier: the shape goes to its last value (the external carrier),
     * and back to the first when the sideband goes, unless the user has chosen another shape. */
    template <class M>
    static void adjustParamsBasedOnState(M* m) {
        Parameter& shape = m->fxStorage->p[0];
        if (m->inputs[M::SIDEBAND_L].getChannels() > 0 || m->inputs[M::SIDEBAND_R].getChannels() > 0) {
            pdata external{};
            external.i = shape.max_value.i;
            shape.storeValue(external);
            m->paramQuantities[0]->setValue(1.f);
        } else if (shape.loadValue().i == shape.max_value.i) {
            shape.storeValue(pdata{0});
            m->paramQuantities[0]->setValue(0.f);
        }
    }
    /** True while the external carrier is chosen: frequency, detune and voices then do nothing. */
    static bool carrierIsExternal(modules::QZModule* module);
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        std::vector<LayoutItem> r{
            knob12("FREQUENCY", 1, C23, MEDIUM),
            knob9("BIAS", 4, C1, MIDDLE),
            knob9("LINEAR", 5, C2, MIDDLE),
            LayoutItem::createGrouplabel("DIODE", C1, MIDDLE, 2),
            input("L/MON", 2, C3, MIDDLE),
            input("RIGHT", 3, C4, MIDDLE),
            LayoutItem::createGrouplabel("EXT", C3, MIDDLE, 2),
            knob9("", 6, C1, BOTTOM),
            knob9("", 7, C2, BOTTOM),
            power(60, C1, BOTTOM, -1),
            power(61, C2, BOTTOM, 1),
            label("LO - CUT - HI", C1, BOTTOM, 2),
            withExtra(withExtra(LayoutItem::createGrouplabel("EQ", C1, BOTTOM, 2), "SHORTRIGHT"),
                      "SHORTLEFT"),
            knob9("DETUNE", 2, C3, BOTTOM),
            knob9("MIX", 8, C4, BOTTOM),
            LayoutItem::createPresetPlusOneArea(),
            LayoutItem::createLeftMenuItem("SHAPE", 0),
            LayoutItem::createRightMenuItem("Voices", 3)};
        for (int i : {0, 13, 16, 17}) r[static_cast<size_t>(i)].deactivatedFunction = carrierIsExternal;
        return r;
    }
};

template <>
struct FXConfig<fxt_dravik> : FXConfigDefaults {
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob9("DRIVE", 0, C1, TOP),
                knob9("SQUASH", 1, C2, TOP),
                knob9("STAB", 2, C3, TOP),
                knob9("ASYM", 3, C4, TOP),
                input("CLOCK", 4, C1, MIDDLE),
                knob9("RATE", 8, C2, MIDDLE),
                knob9("DEPTH", 9, C3, MIDDLE),
                group("MOD", C1, MIDDLE, 3),
                knob9("BIAS", 4, C4, MIDDLE),
                knob9("FREQ", 5, C1, BOTTOM),
                knob9("SPACING", 6, C2, BOTTOM),
                LayoutItem::createGrouplabel("COMB", C1, BOTTOM, 2),
                knob9("WIDTH", 10, C3, BOTTOM),
                knob9("GAIN", 11, C4, BOTTOM),
                LayoutItem::createGrouplabel("OUTPUT", C3, BOTTOM, 2),
                LayoutItem::createPresetPlusOneArea(),
                fullMenuItem("WAVE", 7)};
    }
};

template <>
struct FXConfig<fxt_resonator> : FXConfigDefaults {
    static constexpr std::array<StageSwitch, 3> stageSwitches{{{60, 0, StageSwitch::EXTEND, true},
                                                               {61, 3, StageSwitch::EXTEND, true},
                                                               {62, 6, StageSwitch::EXTEND, true}}};
    template <class M>
    static void configSpecificParams(M* m) {
        m->configOnOff(60, 0.f, "Extend Band 1 Frequency");
        m->configOnOff(61, 0.f, "Extend Band 2 Frequency");
        m->configOnOff(62, 0.f, "Extend Band 3 Frequency");
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob9("FREQ", 0, C1, TOP),
                extend(60, C1, TOP, 1),
                knob9("RES", 1, C2, TOP),
                knob9("GAIN", 2, C3, TOP),
                group("BAND 1", C1, TOP, 3),
                knob9("FREQ", 3, C1, MIDDLE),
                extend(61, C1, MIDDLE, 1),
                knob9("RES", 4, C2, MIDDLE),
                knob9("GAIN", 5, C3, MIDDLE),
                group("BAND 2", C1, MIDDLE, 3),
                knob9("FREQ", 6, C1, BOTTOM),
                extend(62, C1, BOTTOM, 1),
                knob9("RES", 7, C2, BOTTOM),
                knob9("GAIN", 8, C3, BOTTOM),
                LayoutItem::createGrouplabel("BAND 3", C1, BOTTOM, 3),
                knob9("OUTPUT", 10, C4, MIDDLE),
                knob9("MIX", 11, C4, BOTTOM),
                LayoutItem::createPresetPlusOneArea(),
                fullMenuItem("MODE", 9)};
    }
};

template <>
struct FXConfig<fxt_kest> : FXConfigDefaults {
    template <class M>
    static void configSpecificParams(M* m) {
        m->configOnOff(60, 0.f, "Flip It Good");
    }
    template <class M>
    static void configExtraInputs(M* m) {
        m->configInput(9, "Gate to Flip It!");
    }
    /** The flip follows the gate (above 3 V) or the FLIP button for the whole block. */
    template <class M>
    static void processExtraInputs(M* m, int c) {
        float v = 0.f;
        const bool gate = extraInputVoltage(m->inputs[9], c, v) && v > 3.f;
        const bool flip = gate || switchOn(m->params[60].getValue());
        m->fxStorage->p[2].set_value_f01(flip ? 1.f : 0.f, false);
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob16("THRESHOLD", 0, C23, FEATURE),
                input("TRIG", 9, C1, BOTTOM),
                item(LayoutItem::TOGGLE_BUTTON, "FLIP", 60, C2, BOTTOM),
                group("FLIP", C1, BOTTOM, 2),
                knob9("RATIO", 1, C3, BOTTOM),
                knob9("MIX", 3, C4, BOTTOM),
                plainLCD()};
    }
};

template <>
struct FXConfig<fxt_exciter> : FXConfigDefaults {
    // The Exciter drives its input 2/3 as hot; its output clip gives the headroom back.
    static constexpr double inputDrive = static_cast<double>(0.666666f);
    static float shapeOutput(float sample) {
        const float x = std::clamp(sample * 1.5000015f, -1.5f, 1.5f);
        const double xd = x;
        return static_cast<float>(xd - (4.0 / 27.0) * xd * xd * xd);
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob16("DRIVE", 0, C23, FEATURE),
                knob9("ATTACK", 2, C1, BOTTOM),
                knob9("RELEASE", 3, C2, BOTTOM),
                group("SHAPE", C1, BOTTOM, 2),
                knob9("TONE", 1, C3, BOTTOM),
                knob9("MIX", 4, C4, BOTTOM),
                item(LayoutItem::LCD_BACKGROUND, "ERR", -1, -1.f, PLAIN_LCD)};
    }
};

template <>
struct FXConfig<fxt_ensemble> : FXConfigDefaults {
    // The effect also types its Reconstruction Filter (slot 11), which takes no modulation here.
    static constexpr int unmodulatedLastSlot = 11;
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob12("LFO RATE 1", 1, C12, MEDIUM),
                knob12("LFO RATE 2", 3, C34, MEDIUM),
                knob9("IN FILTER", 0, C1, MIDDLE),
                knob9("CLOCK", 6, C2, MIDDLE),
                group("BBD", C1, MIDDLE, 2),
                knob9("LFO1", 2, C3, MIDDLE),
                knob9("LFO2", 4, C4, MIDDLE),
                group("DEPTH", C3, MIDDLE, 2),
                knob9("FEEDBACK", 8, C1, BOTTOM),
                knob9("SAT", 7, C2, BOTTOM),
                LayoutItem::createGrouplabel("DELAY", C1, BOTTOM, 2),
                knob9("WIDTH", 9, C3, BOTTOM),
                knob9("MIX", 10, C4, BOTTOM),
                LayoutItem::createGrouplabel("OUTPUT", C3, BOTTOM, 2),
                LayoutItem::createPresetPlusOneArea(),
                fullMenuItem("TYPE", 5)};
    }
};

template <>
struct FXConfig<fxt_plurator> : FXConfigDefaults {
    static constexpr std::array<StageSwitch, 1> stageSwitches{{{60, 5, StageSwitch::ACTIVATE, true}}};
    template <class M>
    static void configSpecificParams(M* m) {
        m->configOnOff(60, 1.f, "Enable Tone Filter");
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob9("NOISE IN", 0, C1, TOP),
                knob9("CENTER", 1, C2, TOP),
                knob9("", 2, C3, TOP),
                knob9("", 3, C4, TOP),
                label("1 - OFFSET - 2", C3, TOP, 2),
                group("FREQUENCY", C2, TOP, 3),
                knob9("FEEDBACK", 4, C1, MIDDLE),
                knob9("COMB 1", 6, C2, MIDDLE),
                knob9("COMB 2", 7, C3, MIDDLE),
                knob9("COMB 3", 8, C4, MIDDLE),
                group("LEVEL", C2, MIDDLE, 3),
                knob9("TONE", 5, C1, BOTTOM),
                power(60, C1, BOTTOM, 1),
                knob9("PAN 2", 9, C2, BOTTOM),
                knob9("PAN 3", 10, C3, BOTTOM),
                knob9("MIX", 11, C4, BOTTOM),
                LayoutItem::createGrouplabel("OUTPUT", C2, BOTTOM, 3),
                item(LayoutItem::LCD_BACKGROUND, "ERR", -1, -1.f, PLAIN_LCD)};
    }
};

template <>
struct FXConfig<fxt_fogwen> : FXConfigDefaults {
    template <class M>
    static void configSpecificParams(M* m) {
        m->template configSwitch<rack::engine::SwitchQuantity>(60, 0.f, 1.f, 0.f, "Manual Freeze",
                                                               {"Off", "On"})
            ->randomizeEnabled = false;
        m->template configSwitch<rack::engine::SwitchQuantity>(61, 0.f, 1.f, 0.f, "Randomize Engine",
                                                               {"Off", "On"})
            ->randomizeEnabled = false;
        m->paramQuantities[0]->randomizeEnabled = false;
        m->paramQuantities[1]->randomizeEnabled = false;
    }
    template <class M>
    static void configExtraInputs(M* m) {
        m->configInput(9, "Gate to Freeze");
        m->configInput(10, "Trigger");
        m->paramQuantities[8]->randomizeEnabled = false;
    }
    /** The host may randomise mode and quality only while "Randomize Engine" is on. */
    template <class M>
    static void processSpecificParams(M* m) {
        const bool on = m->paramQuantities[61]->getValue() > 0.5f;
        m->paramQuantities[0]->randomizeEnabled = on;
        m->paramQuantities[1]->randomizeEnabled = on;
    }
    /** Freeze from the gate (above 3 V) or the button; a trigger edge reaches the channel's effect
     * in the block it was seen. */
    template <class M>
    static void processExtraInputs(M* m, int c) {
        float gateVolts = 0.f;
        const bool gated = extraInputVoltage(m->inputs[9], c, gateVolts) && gateVolts > 3.f;
        const bool freeze = gated || switchOn(m->params[60].getValue());
        float trigger = 0.f;
        bool fired = false;
        if (extraInputVoltage(m->inputs[10], c, trigger))
            fired = stepLatch(m->triggerLatch[static_cast<size_t>(c)], trigger, 0.45f);
        else
            m->triggerLatch[static_cast<size_t>(c)] = 0;
        m->fxStorage->p[8].set_value_f01(freeze ? 1.f : 0.f, false);
        Effect* e =
            m->polyphonicMode.load() ? m->polyEffects[static_cast<size_t>(c)].get() : m->monoEffect.get();
        auto* fogwen = static_cast<FogwenEffect*>(e);
        fogwen->pendingTrigger = fogwen->accumulateTriggers ? (fogwen->pendingTrigger || fired) : fired;
    }
    template <class M>
    static void addFXSpecificMenuItems(M* m, rack::ui::Menu* menu) {
        // Rounded as a number, so a stored value of any size reads safely.
        const bool ticked = std::round(m->params[61].getValue()) != 0.f;
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(
            rack::createMenuItem("Randomize Fogwen Mode/Quality", ticked ? "\u2714" : "", [m, ticked] {
                m->params[61].setValue(ticked ? 0.f : 1.f);
                m->paramQuantities[0]->randomizeEnabled = !ticked;
                m->paramQuantities[1]->randomizeEnabled = !ticked;
            }));
    }
    /** The captions of slots 3, 5 and 6 by the engine's mode. */
    static std::string modeLabel(modules::QZModule* module, int slot);
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        std::vector<LayoutItem> r{knob9("POSITION", 2, C1, TOP),
                                  knob9("SIZE", 3, C2, TOP),
                                  knob9("PITCH", 4, C3, TOP),
                                  knob9("DENSITY", 5, C4, TOP),
                                  input("TRIG", 10, C1, MIDDLE),
                                  input("", 9, C2, MIDDLE),
                                  item(LayoutItem::MOMENTARY_BUTTON, "", 60, C3, MIDDLE),
                                  label("FREEZE", C2, MIDDLE, 2),
                                  knob9("FEEDBACK", 9, C4, MIDDLE),
                                  group("PLAYBACK", C2, MIDDLE, 3),
                                  knob9("TEXTURE", 6, C1, BOTTOM),
                                  knob9("SPREAD", 7, C2, BOTTOM),
                                  knob9("REVERB", 10, C3, BOTTOM),
                                  knob9("MIX", 11, C4, BOTTOM),
                                  LayoutItem::createGrouplabel("OUTPUT", C3, BOTTOM, 2),
                                  LayoutItem::createPresetPlusTwoArea(),
                                  LayoutItem::createLeftMenuItem("MODE", 0),
                                  LayoutItem::createRightMenuItem("QUALITY", 1)};
        for (auto [i, slot] : {std::pair{1, 3}, std::pair{3, 5}, std::pair{10, 6}}) {
            r[static_cast<size_t>(i)].hasDynamicLabel = true;
            r[static_cast<size_t>(i)].dynamicLabelFunction = [slot](modules::QZModule* m) {
                return modeLabel(m, slot);
            };
        }
        return r;
    }
};

template <>
struct FXConfig<fxt_bramblor> : FXConfigDefaults {
    static constexpr std::array<StageSwitch, 2> stageSwitches{
        {{60, 2, StageSwitch::ACTIVATE, true}, {61, 3, StageSwitch::ACTIVATE, true}}};
    static constexpr bool startsPolyphonic = true;
    template <class M>
    static void configSpecificParams(M* m) {
        configCutSwitches(m);
    }
    /** The detected pitch as V/Oct around 0 V and the followed envelope at 10 V full scale. */
    template <class M>
    static void publishExtraOutputs(M* m, Effect* effect, int channel) {
        auto* b = static_cast<BramblorEffect*>(effect);
        for (int i = 0; i < M::blockSize; ++i) {
            const double pitch = static_cast<double>(b->detected_pitch[0][i] + b->detected_pitch[1][i]);
            const double env = static_cast<double>(b->envelope_level[0][i] + b->envelope_level[1][i]);
            m->extraOutputs[0][channel][i] = static_cast<float>(-5.0 + 0.5 * pitch);
            m->extraOutputs[1][channel][i] = static_cast<float>(10.0 * 0.5 * env);
        }
    }
    template <class M>
    static void configExtraOutputs(M* m) {
        m->configOutput(2, "V/Oct Pitch Detection");
        m->configOutput(3, "Envelope Follower");
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob14("PITCH", 4, C12, LARGE),
                knob14("RINGMOD", 5, C34, LARGE),
                knob9("THRESH", 0, C1, MIDDLE),
                knob9("SPEED", 1, C2, MIDDLE),
                knob9("", 2, C3, MIDDLE),
                power(60, C3, MIDDLE, 1),
                knob9("", 3, C4, MIDDLE),
                power(61, C4, MIDDLE, 1),
                label("LO - CUT - HI", C3, MIDDLE, 2),
                withExtra(group("PITCH DETECTION", C1, MIDDLE, 4), "SHORTRIGHT"),
                output("V/OCT", 2, C1, BOTTOM),
                output("ENV", 3, C2, BOTTOM),
                LayoutItem::createGrouplabel("DETECTION", C1, BOTTOM, 2),
                knob9("WIDTH", 6, C3, BOTTOM),
                knob9("MIX", 7, C4, BOTTOM),
                LayoutItem::createGrouplabel("OUTPUT", C3, BOTTOM, 2),
                item(LayoutItem::LCD_BACKGROUND, "ERR", -1, -1.f, PLAIN_LCD)};
    }
};

template <>
struct FXConfig<fxt_spring_reverb> : FXConfigDefaults {
    template <class M>
    static void configSpecificParams(M* m) {
        m->configOnOff(60, 0.f, "Interrupting Cow");
    }
    template <class M>
    static void configExtraInputs(M* m) {
        m->configInput(9, "Trigger to Knock Spring");
    }
    /** A knock holds "Knock" at 1 for one block. The KNOCK button's edge is seen once per block, by
     * the first channel's call, and knocks every channel of that block. */
    template <class M>
    static void processExtraInputs(M* m, int c) {
        float v = 0.f;
        uint8_t& latch = m->triggerLatch[static_cast<size_t>(1 + c)];
        bool fired = false;
        if (extraInputVoltage(m->inputs[9], c, v))
            fired = stepLatch(latch, v, 0.45f);
        else
            latch = 0;
        if (c == 0) m->knockButtonFired = stepLatch(m->triggerLatch[0], m->params[60].getValue(), 0.5f);
        m->fxStorage->p[6].set_value_f01(fired || m->knockButtonFired ? 1.f : 0.f, false);
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob14("SIZE", 0, C12, LARGE),
                knob14("DECAY", 1, C34, LARGE),
                input("TRIG", 9, C1, MIDDLE),
                item(LayoutItem::MOMENTARY_BUTTON, "KNOCK", 60, C2, MIDDLE),
                LayoutItem::createGrouplabel("KNOCK", C1, MIDDLE, 2),
                knob12("REFLECT", 2, C34, 50.f),
                knob9("SPIN", 4, C1, BOTTOM),
                knob9("CHAOS", 5, C2, BOTTOM),
                LayoutItem::createGrouplabel("MODULATION", C1, BOTTOM, 2),
                knob9("DAMPING", 3, C3, BOTTOM),
                knob9("MIX", 7, C4, BOTTOM),
                plainLCD()};
    }
};

template <>
struct FXConfig<fxt_tarrow> : FXConfigDefaults {
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob12("SATURATION", 5, C12, MEDIUM),
                knob12("DULL", 8, C34, MEDIUM),
                knob9("AMOUNT", 1, C1, MIDDLE),
                knob9("DISTORT", 2, C2, MIDDLE),
                group("BASS BOOST", C1, MIDDLE, 2),
                knob9("SENS", 6, C3, MIDDLE),
                knob9("GAIN", 7, C4, MIDDLE),
                group("NOISE", C3, MIDDLE, 2),
                knob9("INPUT", 0, C1, BOTTOM),
                knob9("OUTPUT", 9, C2, BOTTOM),
                knob9("MIX", 10, C4, BOTTOM),
                LayoutItem::createGrouplabel("GAIN", C1, BOTTOM, 2),
                LayoutItem::createPresetPlusTwoArea(),
                LayoutItem::createLeftMenuItem("BIAS", 3),
                LayoutItem::createRightMenuItem("DISTORTION", 4)};
    }
};

}  // namespace vlk::brevoqz_rack::fx
