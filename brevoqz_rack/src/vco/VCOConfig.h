#pragma once
// What each oscillator type adds to the VCO module: its four switches (VCOIds::typeSwitch) and extra
// parameters, how those reach the engine's oscillator parameters once per block, its context-menu
// items, its knob grid and what its panel and starting values differ in. A hook a type does not
// declare is VCOConfigDefaults'. Included by VCO.h after the module class.
#include <cmath>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

#include <rack.hpp>

#include "dsp/AliasOscillator.h"
#include "dsp/FM2Oscillator.h"
#include "dsp/FM3Oscillator.h"
#include "dsp/StringOscillator.h"
#include "layout/LayoutItem.h"

namespace vlk::brevoqz_rack::vco {

/** The Alias oscillator's threshold steps over a fixed set of 255: the engine's one instance. */
using ::Always255CountedSet;
using ::ALWAYS255COUNTEDSET;

/** Halves away from zero, as switches and integer knobs are read. */
inline int roundedParam(float v) {
    return static_cast<int>(std::lround(v));
}

namespace config_detail {
using layout::LayoutItem;

inline LayoutItem knob(int id, const std::string& label, int row, int column) {
    return LayoutItem::createVCOItem(LayoutItem::KNOB9, id, label, row, column);
}
inline LayoutItem pitchKnob() {
    return knob(VCOIds::PITCH, "PITCH", 0, 0);
}
/** The knob of engine slot p[slot]. */
inline LayoutItem slotKnob(int slot, const std::string& label, int row, int column) {
    return knob(VCOIds::slotKnob(slot), label, row, column);
}
inline LayoutItem light(LayoutItem::Type type, int id, int column) {
    return LayoutItem::createVCOLight(type, id, column, 1, true);
}
inline LayoutItem caption(const std::string& label, float xMM, float yMM, float span) {
    LayoutItem r;
    r.type = LayoutItem::LABEL;
    r.label = label;
    r.xMM = xMM;
    r.yMM = yMM;
    r.span = span;
    return r;
}
inline LayoutItem dynamicCaption(float xMM, float yMM, float span,
                                 std::function<std::string(modules::QZModule*)> fn) {
    LayoutItem r = caption("DYN", xMM, yMM, span);
    r.hasDynamicLabel = true;
    r.dynamicLabelFunction = std::move(fn);
    return r;
}
inline LayoutItem switchAt(LayoutItem::Type type, int id, float xMM, float yMM, float span) {
    LayoutItem r;
    r.type = type;
    r.label = "";
    r.id = id;
    r.xMM = xMM;
    r.yMM = yMM;
    r.span = span;
    return r;
}
inline LayoutItem audioInput(float xMM) {
    LayoutItem r;
    r.type = LayoutItem::INPUT_PORT;
    r.label = "AUDIO";
    r.id = VCOIds::AUDIO_INPUT;
    r.xMM = xMM;
    r.yMM = 71.f;
    return r;
}

/** The type switches from k on that a type leaves unused, named by their place. */
template <class M>
void configUnused(M* m, int k, bool numbered) {
    for (; k < VCOIds::typeSwitchCount; ++k)
        m->configParam(VCOIds::typeSwitch(k), 0.f, 1.f, 0.f,
                       numbered ? "Unused Param " + std::to_string(k + 1) : "Unused");
}
/** The light of the "Extend Unison" switch, under the unison detune knob. */
inline LayoutItem extendUnisonLight() {
    return light(LayoutItem::EXTENDED_SWITCH, VCOIds::EXTEND_UNISON, 0);
}

/** p[index] `deactivated` := !on in slot s. */
inline void deactivateUnless(OscillatorStorage* s, int index, bool on) {
    s->param[index].deactivated = !on;
}

/** The module's own parameter value as a switch. */
template <class M>
bool on(M* m, int id) {
    return m->params[id].getValue() > 0.5f;
}

/** One on/off item of a module switch, writing the opposite of what the menu showed. */
template <class M>
rack::ui::MenuItem* toggleItem(M* m, const std::string& label, int id) {
    const bool marked = on(m, id);
    return rack::createMenuItem(label, marked ? "\u2714" : "",
                                [m, id, marked] { m->params[id].setValue(marked ? 0.f : 1.f); });
}

/** The type menu item's text as it is drawn, unchanged. */
inline std::function<std::string(const std::string&)> plainMenuText() {
    return [](const std::string& text) { return text; };
}
/** The String exciter names shortened to fit the display: first "PINK NOISE", then "CONSTANT ". */
inline std::string shortExciterText(const std::string& upper) {
    std::string text = upper;
    if (const size_t at = text.find("PINK NOISE"); at != std::string::npos)
        text = text.substr(0, at) + "PINK NS";
    if (const size_t at = text.find("CONSTANT "); at != std::string::npos)
        text = "CNS " + text.substr(at + 9);
    return text;
}
}  // namespace config_detail

/** Where the display's value item starts (from the plot's left edge) and which parameter it shows. */
struct VCOValueItem {
    bool present = false;
    float offset = 0.f;
    int param = 0;
};

/** The hooks every type has; a type's VCOConfig overrides those where it differs. */
struct VCOConfigDefaults {
    /** The display's "2X" oversampling switch (on the first of the type's switches). */
    static constexpr bool showsOversamplingSwitch = false;
    static constexpr VCOValueItem valueItem{};
    /** The plot's EDIT button opens the type's own editor (createCustomEditorAt). */
    static constexpr bool hasCustomEditor = false;
    /** Whether the plot shows the EDIT button for the display slot as it is. */
    static bool showsEditButton(const OscillatorStorage*) { return false; }
    /** Where the type's starting values differ from what its oscillator sets up; once per slot. */
    static void seedSlot(OscillatorStorage*) {}
    template <class M>
    static void addMenuItems(M*, rack::ui::Menu*) {}
};

// ---- Classic
template <>
struct VCOConfig<ot_classic> : VCOConfigDefaults {
    using O = ClassicOscillator;
    static void configureVCOSpecificParameters(VCO<ot_classic>* m) {
        config_detail::configUnused(m, 0, true);
    }
    static void processVCOSpecificParameters(VCO<ot_classic>*, OscillatorStorage*) {}
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {pitchKnob(),
                slotKnob(O::co_shape, "SHAPE", 0, 1),
                slotKnob(O::co_width, "", 0, 2),
                slotKnob(O::co_width2, "", 0, 3),
                caption("1- WIDTH - 2", 37.48f, 55.f, 2),
                slotKnob(O::co_unison_detune, "DETUNE", 1, 0),
                slotKnob(O::co_sub_mix, "SUB MIX", 1, 2),
                slotKnob(O::co_sync, "SYNC", 1, 3),
                extendUnisonLight()};
    }
};

// ---- Sine
template <>
struct VCOConfig<ot_sine> : VCOConfigDefaults {
    using O = SineOscillator;
    static constexpr int lowCutSwitch = VCOIds::typeSwitch(0), highCutSwitch = VCOIds::typeSwitch(1),
                         vintageSwitch = VCOIds::typeSwitch(2);
    static std::function<std::string(const std::string&)> rightMenuTransformFunction() {
        return config_detail::plainMenuText();
    }
    static constexpr VCOValueItem valueItem{true, 75.f, VCOIds::slotKnob(O::sine_shape)};
    static void seedSlot(OscillatorStorage* s) { s->param[O::sine_feedback].set_extend_range(true); }
    static void configureVCOSpecificParameters(VCO<ot_sine>* m) {
        m->configOnOff(lowCutSwitch, 0, "Enable Low Cut");
        m->configOnOff(highCutSwitch, 0, "Enable High Cut");
        m->configOnOff(vintageSwitch, 0, "Enable Vintage Feedback");
        config_detail::configUnused(m, 3, false);
    }
    static void processVCOSpecificParameters(VCO<ot_sine>* m, OscillatorStorage* s) {
        using namespace config_detail;
        deactivateUnless(s, O::sine_lowcut, on(m, lowCutSwitch));
        deactivateUnless(s, O::sine_highcut, on(m, highCutSwitch));
        s->param[O::sine_feedback].deform_type = on(m, vintageSwitch) ? 1 : 0;
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {pitchKnob(),
                slotKnob(O::sine_feedback, "FEEDBACK", 0, 1),
                switchAt(LayoutItem::VINTAGE_SWITCH, vintageSwitch, 23.48f, 55.f, 1),
                slotKnob(O::sine_unison_detune, "DETUNE", 1, 0),
                slotKnob(O::sine_lowcut, "", 1, 2),
                light(LayoutItem::POWER_SWITCH, lowCutSwitch, 2),
                slotKnob(O::sine_highcut, "", 1, 3),
                light(LayoutItem::POWER_SWITCH, highCutSwitch, 3),
                caption("LO - CUT - HI", 37.48f, 71.f, 2),
                extendUnisonLight()};
    }
};

// ---- Wavetable
template <>
struct VCOConfig<ot_wavetable> : VCOConfigDefaults {
    using O = WavetableOscillator;
    static void configureVCOSpecificParameters(VCO<ot_wavetable>* m) {
        config_detail::configUnused(m, 0, true);
    }
    static void processVCOSpecificParameters(VCO<ot_wavetable>*, OscillatorStorage*) {}
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {pitchKnob(),
                slotKnob(O::wt_morph, "MORPH", 0, 1),
                slotKnob(O::wt_saturate, "SAT", 0, 2),
                slotKnob(O::wt_formant, "FORMANT", 0, 3),
                slotKnob(O::wt_unison_detune, "DETUNE", 1, 0),
                slotKnob(O::wt_skewv, "", 1, 2),
                slotKnob(O::wt_skewh, "", 1, 3),
                caption("V - SKEW - H", 37.48f, 71.f, 2),
                extendUnisonLight()};
    }
};

// ---- S&H Noise
template <>
struct VCOConfig<ot_shnoise> : VCOConfigDefaults {
    using O = SampleAndHoldOscillator;
    static constexpr int lowCutSwitch = VCOIds::typeSwitch(0), highCutSwitch = VCOIds::typeSwitch(1);
    static void configureVCOSpecificParameters(VCO<ot_shnoise>* m) {
        m->configOnOff(lowCutSwitch, 0, "Enable Low Cut");
        m->configOnOff(highCutSwitch, 0, "Enable High Cut");
        config_detail::configUnused(m, 2, false);
    }
    static void processVCOSpecificParameters(VCO<ot_shnoise>* m, OscillatorStorage* s) {
        using namespace config_detail;
        deactivateUnless(s, O::shn_lowcut, on(m, lowCutSwitch));
        deactivateUnless(s, O::shn_highcut, on(m, highCutSwitch));
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {pitchKnob(),
                slotKnob(O::shn_correlation, "CORREL", 0, 1),
                slotKnob(O::shn_width, "WIDTH", 0, 2),
                slotKnob(O::shn_sync, "SYNC", 0, 3),
                slotKnob(O::shn_unison_detune, "DETUNE", 1, 0),
                slotKnob(O::shn_lowcut, "", 1, 2),
                light(LayoutItem::POWER_SWITCH, lowCutSwitch, 2),
                slotKnob(O::shn_highcut, "", 1, 3),
                light(LayoutItem::POWER_SWITCH, highCutSwitch, 3),
                caption("LO - CUT - HI", 37.48f, 71.f, 2),
                extendUnisonLight()};
    }
};

// ---- FM3
template <>
struct VCOConfig<ot_FM3> : VCOConfigDefaults {
    using O = FM3Oscillator;
    static constexpr int m1AbsoluteSwitch = VCOIds::typeSwitch(0), m2AbsoluteSwitch = VCOIds::typeSwitch(1),
                         extendFeedbackSwitch = VCOIds::typeSwitch(2), vintageSwitch = VCOIds::typeSwitch(3);
    static void configureVCOSpecificParameters(VCO<ot_FM3>* m) {
        m->configOnOff(m1AbsoluteSwitch, 0, "M1 Ratio Absolute");
        m->configOnOff(m2AbsoluteSwitch, 0, "M2 Ratio Absolute");
        m->configOnOff(extendFeedbackSwitch, 0, "Extend Feedback");
        m->configOnOff(vintageSwitch, 0, "Enable Vintage Feedback");
    }
    static void processVCOSpecificParameters(VCO<ot_FM3>* m, OscillatorStorage* s) {
        using namespace config_detail;
        s->param[O::fm3_m1ratio].absolute = on(m, m1AbsoluteSwitch);
        s->param[O::fm3_m2ratio].absolute = on(m, m2AbsoluteSwitch);
        Parameter& feedback = s->param[O::fm3_feedback];
        if (feedback.extend_range != on(m, extendFeedbackSwitch)) {
            feedback.set_extend_range(on(m, extendFeedbackSwitch));
            if (s == m->oscStorage) m->slotRangeMoved();
        }
        feedback.deform_type = on(m, vintageSwitch) ? 1 : 0;
    }
    static void addMenuItems(VCO<ot_FM3>* m, rack::ui::Menu* menu) {
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(config_detail::toggleItem(m, "M1 Absolute", m1AbsoluteSwitch));
        menu->addChild(config_detail::toggleItem(m, "M2 Absolute", m2AbsoluteSwitch));
    }
    static std::string modulatorCaption(modules::QZModule* m, int id, const char* which) {
        const bool absolute = m && m->params[id].getValue() > 0.5f;
        return std::string("AMT - ") + which + (absolute ? " - FREQ" : " - RATIO");
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {
            pitchKnob(),
            slotKnob(O::fm3_feedback, "FEEDBACK", 0, 1),
            switchAt(LayoutItem::VINTAGE_SWITCH, vintageSwitch, 23.48f, 55.f, -1),
            switchAt(LayoutItem::EXTENDED_SWITCH, extendFeedbackSwitch, 23.48f, 55.f, 1),
            slotKnob(O::fm3_m1amount, "", 0, 2),
            slotKnob(O::fm3_m1ratio, "", 0, 3),
            dynamicCaption(37.48f, 55.f, 2,
                           [](modules::QZModule* m) { return modulatorCaption(m, m1AbsoluteSwitch, "M1"); }),
            slotKnob(O::fm3_m2amount, "", 1, 0),
            slotKnob(O::fm3_m2ratio, "", 1, 1),
            dynamicCaption(9.48f, 71.f, 2,
                           [](modules::QZModule* m) { return modulatorCaption(m, m2AbsoluteSwitch, "M2"); }),
            slotKnob(O::fm3_m3amount, "", 1, 2),
            slotKnob(O::fm3_m3freq, "", 1, 3),
            caption("AMT - M3 - FREQ", 37.48f, 71.f, 2)};
    }
};

// ---- FM2
template <>
struct VCOConfig<ot_FM2> : VCOConfigDefaults {
    using O = FM2Oscillator;
    static constexpr int extendFeedbackSwitch = VCOIds::typeSwitch(0), vintageSwitch = VCOIds::typeSwitch(1);
    static void configureVCOSpecificParameters(VCO<ot_FM2>* m) {
        m->configOnOff(extendFeedbackSwitch, 0, "Extend Feedback");
        m->configOnOff(vintageSwitch, 0, "Enable Vintage Feedback");
        config_detail::configUnused(m, 2, false);
    }
    static void processVCOSpecificParameters(VCO<ot_FM2>* m, OscillatorStorage* s) {
        using namespace config_detail;
        Parameter& feedback = s->param[O::fm2_feedback];
        if (feedback.extend_range != on(m, extendFeedbackSwitch)) {
            feedback.set_extend_range(on(m, extendFeedbackSwitch));
            if (s == m->oscStorage) m->slotRangeMoved();
        }
        feedback.deform_type = on(m, vintageSwitch) ? 1 : 0;
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {pitchKnob(),
                slotKnob(O::fm2_feedback, "FEEDBACK", 0, 1),
                switchAt(LayoutItem::VINTAGE_SWITCH, vintageSwitch, 23.48f, 55.f, -1),
                switchAt(LayoutItem::EXTENDED_SWITCH, extendFeedbackSwitch, 23.48f, 55.f, 1),
                slotKnob(O::fm2_m1amount, "", 0, 2),
                slotKnob(O::fm2_m1ratio, "", 0, 3),
                caption("AMT - M1 - RATIO", 37.48f, 55.f, 2),
                slotKnob(O::fm2_m12offset, "OFFSET", 1, 0),
                slotKnob(O::fm2_m12phase, "PHASE", 1, 1),
                slotKnob(O::fm2_m2amount, "", 1, 2),
                slotKnob(O::fm2_m2ratio, "", 1, 3),
                caption("AMT - M2 - RATIO", 37.48f, 71.f, 2)};
    }
};

// ---- Window
template <>
struct VCOConfig<ot_window> : VCOConfigDefaults {
    using O = WindowOscillator;
    static constexpr int lowCutSwitch = VCOIds::typeSwitch(0), highCutSwitch = VCOIds::typeSwitch(1);
    static std::function<std::string(const std::string&)> rightMenuTransformFunction() {
        return config_detail::plainMenuText();
    }
    static constexpr VCOValueItem valueItem{true, 75.f, VCOIds::slotKnob(O::win_window)};
    static void seedSlot(OscillatorStorage* s) { s->param[O::win_morph].set_extend_range(true); }
    static void configureVCOSpecificParameters(VCO<ot_window>* m) {
        m->configOnOff(lowCutSwitch, 0, "Enable Low Cut");
        m->configOnOff(highCutSwitch, 0, "Enable High Cut");
        config_detail::configUnused(m, 2, false);
    }
    static void processVCOSpecificParameters(VCO<ot_window>* m, OscillatorStorage* s) {
        using namespace config_detail;
        deactivateUnless(s, O::win_lowcut, on(m, lowCutSwitch));
        deactivateUnless(s, O::win_highcut, on(m, highCutSwitch));
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {pitchKnob(),
                slotKnob(O::win_morph, "MORPH", 0, 1),
                slotKnob(O::win_formant, "FORMANT", 0, 2),
                slotKnob(O::win_unison_detune, "DETUNE", 1, 0),
                slotKnob(O::win_lowcut, "", 1, 2),
                light(LayoutItem::POWER_SWITCH, lowCutSwitch, 2),
                slotKnob(O::win_highcut, "", 1, 3),
                light(LayoutItem::POWER_SWITCH, highCutSwitch, 3),
                caption("LO - CUT - HI", 37.48f, 71.f, 2),
                extendUnisonLight()};
    }
};

// ---- Modern
template <>
struct VCOConfig<ot_modern> : VCOConfigDefaults {
    using O = ModernOscillator;
    static constexpr int shapeParam = VCOIds::typeSwitch(0), subSwitch = VCOIds::typeSwitch(1),
                         subSyncSwitch = VCOIds::typeSwitch(2);
    static void seedSlot(OscillatorStorage* s) { s->param[O::mo_saw_mix].set_value_f01(1.f, false); }
    static void configureVCOSpecificParameters(VCO<ot_modern>* m) {
        m->configParam(shapeParam, 0.f, 2.f, 0.f, "Shape");
        m->configParam(subSwitch, 0.f, 1.f, 0.f, "Sub");
        m->configParam(subSyncSwitch, 0.f, 1.f, 0.f, "SubSync");
        config_detail::configUnused(m, 3, false);
    }
    static void processVCOSpecificParameters(VCO<ot_modern>* m, OscillatorStorage* s) {
        using namespace config_detail;
        int form = roundedParam(m->params[shapeParam].getValue());
        if (on(m, subSwitch)) form += O::sub_flag;
        if (on(m, subSyncSwitch)) form += O::sub_skips_sync_flag;
        s->param[O::mo_tri_mix].deform_type = form;
    }
    static void addMenuItems(VCO<ot_modern>* m, rack::ui::Menu* menu) {
        menu->addChild(new rack::ui::MenuSeparator);
        const int shape = roundedParam(m->params[shapeParam].getValue());
        const char* names[3] = {"Multi: Triangle", "Multi: Square", "Multi: Sine"};
        for (int v = 0; v < 3; ++v)
            menu->addChild(rack::createMenuItem(names[v], shape == v ? "\u2714" : "", [m, v] {
                m->params[shapeParam].setValue(static_cast<float>(v));
            }));
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(config_detail::toggleItem(m, "Multi: Sub-Oscillator", subSwitch));
        menu->addChild(config_detail::toggleItem(m, "Multi: Sub Skips Sync", subSyncSwitch));
    }
    static std::string multiCaption(modules::QZModule* m) {
        if (!m) return "DYN";
        std::string text = m->params[subSwitch].getValue() > 0.5f ? "SUB" : "";
        switch (roundedParam(m->params[shapeParam].getValue())) {
            case O::momt_triangle:
                return text + "TRI";
            case O::momt_square:
                return text + "SQR";
            case O::momt_sine:
                return text + "SINE";
            default:
                return text + "ERR";
        }
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {pitchKnob(),
                slotKnob(O::mo_saw_mix, "SAW", 0, 1),
                slotKnob(O::mo_pulse_mix, "PULSE", 0, 2),
                slotKnob(O::mo_tri_mix, "", 0, 3),
                dynamicCaption(51.48f, 55.f, 1, multiCaption),
                slotKnob(O::mo_unison_detune, "DETUNE", 1, 0),
                slotKnob(O::mo_pulse_width, "WIDTH", 1, 2),
                slotKnob(O::mo_sync, "SYNC", 1, 3),
                extendUnisonLight()};
    }
};

// ---- String
template <>
struct VCOConfig<ot_string> : VCOConfigDefaults {
    using O = StringOscillator;
    static constexpr int oversamplingSwitch = VCOIds::typeSwitch(0);
    static std::function<std::string(const std::string&)> rightMenuTransformFunction() {
        return config_detail::shortExciterText;
    }
    static constexpr bool showsOversamplingSwitch = true;
    static constexpr VCOValueItem valueItem{true, 61.f, VCOIds::slotKnob(O::str_exciter_mode)};
    static void seedSlot(OscillatorStorage* s) {
        s->param[O::str_stiffness].deform_type = O::flag_stiffness_retune;
    }
    static void configureVCOSpecificParameters(VCO<ot_string>* m) {
        m->configOnOff(oversamplingSwitch, 0, "Enable 2X Internal Oversampling");
        config_detail::configUnused(m, 1, false);
        // A knob holds its parameter's value as a 0..1 position, and -1..1 values such as the
        // detune's 0.1 come back from it a rounding away: the slots start at the knobs' values, as
        // every set-up takes them, so a saved state reads the same before and after the first block.
        for (OscillatorStorage* s : {m->oscStorage, m->oscStorageDisplay})
            for (int i = 0; i < n_osc_params; ++i)
                s->param[i].set_value_f01(m->params[VCOIds::slotKnob(i)].getValue(), false);
    }
    static void processVCOSpecificParameters(VCO<ot_string>* m, OscillatorStorage* s) {
        constexpr int rateBits = O::flag_oversample_1x | O::flag_oversample_2x;
        const bool on = config_detail::on(m, oversamplingSwitch);
        const int want = on ? O::flag_oversample_2x : O::flag_oversample_1x;
        int& d = s->param[O::str_exciter_level].deform_type;
        if ((d & rateBits) != want) {
            d = (d & ~rateBits) | want;
            if (s == m->oscStorage) m->forceRespawn = true;
        }
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {pitchKnob(),
                slotKnob(O::str_exciter_level, "EXCITER", 0, 1),
                slotKnob(O::str_decay_one, "", 0, 2),
                slotKnob(O::str_decay_two, "", 0, 3),
                caption("S1 - DECAY - S2", 37.48f, 55.f, 2),
                audioInput(9.48f),
                slotKnob(O::str_str2_detune, "DETUNE", 1, 1),
                slotKnob(O::str_str_balance, "BALANCE", 1, 2),
                slotKnob(O::str_stiffness, "STIFF", 1, 3)};
    }
};

// ---- Korrel
inline std::string korrelCaption(modules::QZModule* m, int which);
inline std::string korrelFirstParam(modules::QZModule* m) {
    return korrelCaption(m, 0);
}
inline std::string korrelSecondParam(modules::QZModule* m) {
    return korrelCaption(m, 1);
}
inline std::string korrelThirdParam(modules::QZModule* m) {
    return korrelCaption(m, 2);
}
inline std::string korrelFourthParam(modules::QZModule* m) {
    return korrelCaption(m, 3);
}

template <>
struct VCOConfig<ot_korrel> : VCOConfigDefaults {
    using O = KorrelOscillator;
    static constexpr int gateSwitch = VCOIds::typeSwitch(0), randomEngineSwitch = VCOIds::typeSwitch(1);
    static constexpr int engineKnob = VCOIds::slotKnob(O::kr_engine);
    static std::function<std::string(const std::string&)> rightMenuTransformFunction() {
        return config_detail::plainMenuText();
    }
    static constexpr VCOValueItem valueItem{true, 41.f, engineKnob};
    static void seedSlot(OscillatorStorage* s) {
        s->param[O::kr_lpg_response].set_value_f01(0.5f, false);
        s->param[O::kr_lpg_decay].set_value_f01(0.5f, false);
    }
    static void configureVCOSpecificParameters(VCO<ot_korrel>* m) {
        m->configOnOff(gateSwitch, 0, "Enable LPG on Trigger");
        m->configOnOffNoRand(randomEngineSwitch, 0, "Randomize Includes Engine");
        config_detail::configUnused(m, 2, false);
        m->lastResetConnected = m->inputs[VCOIds::RETRIGGER].getChannels() > 0 ? 1 : 0;
        m->lastLPGDeactivated = m->oscStorage->param[O::kr_lpg_response].deactivated ? 1 : 0;
    }
    static void processVCOSpecificParameters(VCO<ot_korrel>* m, OscillatorStorage* s) {
        using namespace config_detail;
        // The plot's voice runs free: its gate stays off whatever the switch says.
        if (s != m->oscStorage) {
            s->param[O::kr_lpg_response].deactivated = true;
            return;
        }
        const bool connected = m->inputs[VCOIds::RETRIGGER].getChannels() > 0;
        const bool gate = on(m, gateSwitch);
        if (!m->lastResetConnected && !gate && connected)
            m->params[gateSwitch].setValue(1.f);
        else if (m->lastResetConnected && gate && !connected)
            m->params[gateSwitch].setValue(0.f);
        m->lastResetConnected = connected ? 1 : 0;
        m->oscStorage->param[O::kr_lpg_response].deactivated = !on(m, gateSwitch);
        const bool randomEngine = on(m, randomEngineSwitch);
        if (m->paramQuantities[engineKnob]->randomizeEnabled != randomEngine)
            m->paramQuantities[engineKnob]->randomizeEnabled = randomEngine;
    }
    static void addMenuItems(VCO<ot_korrel>* m, rack::ui::Menu* menu) {
        const bool marked = roundedParam(m->params[randomEngineSwitch].getValue()) != 0;
        menu->addChild(rack::createMenuItem("Randomize Korrel Engine", marked ? "\u2714" : "", [m, marked] {
            m->params[randomEngineSwitch].setValue(marked ? 0.f : 1.f);
            m->paramQuantities[engineKnob]->randomizeEnabled = !marked;
        }));
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        auto dynamicKnob = [](int slot, int row, int column, std::string (*fn)(modules::QZModule*)) {
            LayoutItem r = slotKnob(slot, "DYN", row, column);
            r.hasDynamicLabel = true;
            r.dynamicLabelFunction = fn;
            return r;
        };
        return {pitchKnob(),
                dynamicKnob(O::kr_harmonics, 0, 2, korrelFirstParam),
                dynamicKnob(O::kr_timbre, 0, 3, korrelSecondParam),
                slotKnob(O::kr_lpg_response, "RESP", 1, 0),
                light(LayoutItem::POWER_SWITCH, gateSwitch, 0),
                slotKnob(O::kr_lpg_decay, "DECAY", 1, 1),
                dynamicKnob(O::kr_morph, 1, 2, korrelThirdParam),
                dynamicKnob(O::kr_aux_mix, 1, 3, korrelFourthParam)};
    }
};

inline std::string korrelCaption(modules::QZModule* m, int which) {
    static const char* const words[16][4] = {
        {"DETUNE", "SQUARE", "SAW", "SYNC"},        {"SHAPER", "FOLD", "ASYM", "VAR"},
        {"RATIO", "AMOUNT", "FEEDBACK", "SUB"},     {"RATIO", "FORMANT", "SHAPE", "PD"},
        {"BUMP", "PEAK", "SHAPE", "ORGAN"},         {"BANK", "X MORPH", "Y MORPH", "LOFI"},
        {"TYPE", "INVER", "SHAPE", "ROOT"},         {"SPEAK", "SPECIES", "SEGMENT", "RAW"},
        {"RANDOM", "DENSITY", "DURATION", "SINE"},  {"TYPE", "FREQ", "RES", "DUAL"},
        {"FREQ", "DENSITY", "TYPE", "RAW"},         {"INHARM", "BRIGHT", "DECAY", "EXCITER"},
        {"MATERIAL", "BRIGHT", "DECAY", "EXCITER"}, {"SHARP", "BRIGHT", "DECAY", "VAR"},
        {"TONE/NS", "MODEL", "DECAY", "VAR"},       {"TONE/NS", "LOCUT", "DECAY", "VAR"}};
    auto* vco = dynamic_cast<VCO<ot_korrel>*>(m);
    if (!vco) return "DYN";
    const int e = vco->oscStorageDisplay->param[KorrelOscillator::kr_engine].value.i;
    if (e < 0 || e > 15) return std::to_string(e);
    return words[e][which];
}

// ---- Alias
template <>
struct VCOConfig<ot_alias> : VCOConfigDefaults {
    using O = AliasOscillator;
    static constexpr int harmonicCount = 16;
    static constexpr int shapeKnob = VCOIds::slotKnob(O::ao_wave);
    /** The harmonic editor over the plot's box; it calls `onClose` with itself when closed. */
    static rack::widget::Widget* createCustomEditorAt(rack::math::Vec pos, rack::math::Vec size,
                                                      VCO<ot_alias>* m,
                                                      std::function<void(rack::widget::Widget*)> onClose);
    static std::function<std::string(const std::string&)> rightMenuTransformFunction() {
        return config_detail::plainMenuText();
    }
    static constexpr VCOValueItem valueItem{true, 75.f, shapeKnob};
    static constexpr bool hasCustomEditor = true;
    /** The "Additive" wave is the one the editor shapes. */
    static bool showsEditButton(const OscillatorStorage* s) {
        return s->param[O::ao_wave].value.i == O::aow_additive;
    }
    static void configureVCOSpecificParameters(VCO<ot_alias>* m) {
        config_detail::configUnused(m, 0, true);
        for (int n = 1; n <= harmonicCount; ++n) {
            const float v = static_cast<float>(1.0 / n);
            m->configParam(VCOIds::additiveHarmonic(n), -1.f, 1.f, v,
                           "Additive Harmonic " + std::to_string(n));
            m->params[VCOIds::additiveHarmonic(n)].setValue(v);
        }
    }
    static void processVCOSpecificParameters(VCO<ot_alias>* m, OscillatorStorage* s) {
        for (int n = 1; n <= harmonicCount; ++n)
            s->extra_config_data[n - 1] =
                std::clamp(m->params[VCOIds::additiveHarmonic(n)].getValue(), -1.f, 1.f);
        if (s != m->oscStorage) return;
        rack::engine::ParamQuantity* q = m->paramQuantities[shapeKnob];
        const Parameter& shape = m->oscStorage->param[O::ao_wave];
        if (shape.valtype != valtype_int) return;
        const double lo = shape.min_value.i, range = static_cast<double>(shape.max_value.i) - lo;
        if (range <= 0) return;
        const double x = q->getValue();
        const double w = lo + std::trunc((x - 0.005) * 1.0101010101010102 * range + 0.5);
        // The memory waves are skipped: the first three step on to the audio input, the last two
        // back to the noise.
        auto position = [lo, range](int wave) {
            return static_cast<float>((wave - lo) * 0.99 / range + 0.005);
        };
        if (w == int{O::aow_mem_dawextra} || w == int{O::aow_mem_stepseqdata})
            q->setValue(position(O::aow_noise));
        else if (w >= int{O::aow_mem_alias} && w <= int{O::aow_mem_scenedata})
            q->setValue(position(O::aow_audiobuffer));
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {pitchKnob(),
                slotKnob(O::ao_wrap, "WARP", 0, 2),
                slotKnob(O::ao_mask, "MASK", 0, 3),
                slotKnob(O::ao_unison_detune, "DETUNE", 1, 0),
                audioInput(23.48f),
                slotKnob(O::ao_threshold, "THRESH", 1, 2),
                slotKnob(O::ao_bit_depth, "CRUSH", 1, 3),
                extendUnisonLight()};
    }
};

/** The "Presets" of the Alias harmonic editor: the 16 harmonic values of each recipe. */
enum class AdditivePreset { Sine, Triangle, Sawtooth, Square, Random };
inline float additivePresetValue(AdditivePreset preset, int n) {
    switch (preset) {
        case AdditivePreset::Sine:
            return n == 1 ? 1.f : 0.f;
        case AdditivePreset::Triangle: {
            if (n % 2 == 0) return 0.f;
            const float v = 1.f / (static_cast<float>(n) * static_cast<float>(n));
            return (n % 4 == 1) ? v : -v;
        }
        case AdditivePreset::Sawtooth:
            return static_cast<float>(1.0 / n);
        case AdditivePreset::Square:
            return n % 2 == 1 ? 1.f / static_cast<float>(n) : 0.f;
        case AdditivePreset::Random:
        default:
            return static_cast<float>(-1.0 + 2.0 * (std::rand() / 2147483648.0));
    }
}
/** Sets the Alias module's 16 harmonics to a preset, through their quantities. */
inline void applyAdditivePreset(VCO<ot_alias>* m, AdditivePreset preset) {
    for (int n = 1; n <= VCOConfig<ot_alias>::harmonicCount; ++n)
        m->paramQuantities[VCOIds::additiveHarmonic(n)]->setValue(additivePresetValue(preset, n));
}

}  // namespace vlk::brevoqz_rack::vco
