#pragma once
// What each oscillator type adds to the VCO module: its four switches (ids 41 to 44) and extra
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
    r.id = 6;
    r.xMM = xMM;
    r.yMM = 71.f;
    return r;
}

/** Ids 41 to 44 left unused by a type, named by their place. */
template <class M>
void configUnused(M* m, int from, bool numbered) {
    for (int id = from; id <= 44; ++id)
        m->configParam(id, 0.f, 1.f, 0.f, numbered ? "Unused Param " + std::to_string(id - 40) : "Unused");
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
    /** The display's UNI control, for a unison voice count on the last slot knob. */
    static constexpr bool showsUnison = true;
    /** The display's "2X" oversampling switch (on the first of the type's switches). */
    static constexpr bool showsOversamplingSwitch = false;
    static constexpr VCOValueItem valueItem{};
    /** The plot's EDIT button opens the type's own editor (createCustomEditorAt). */
    static constexpr bool hasCustomEditor = false;
    /** Whether the plot shows the EDIT button for the display slot as it is. */
    static bool showsEditButton(const OscillatorStorage*) { return false; }
    /** Whether the value item's menu offers value v. */
    static bool offersValue(int) { return true; }
    /** Where the type's starting values differ from what its oscillator sets up; once per slot. */
    static void seedSlot(OscillatorStorage*) {}
    template <class M>
    static void addMenuItems(M*, rack::ui::Menu*) {}
};

// ---- Classic
template <>
struct VCOConfig<ot_classic> : VCOConfigDefaults {
    static void configureVCOSpecificParameters(VCO<ot_classic>* m) {
        config_detail::configUnused(m, 41, true);
    }
    static void processVCOSpecificParameters(VCO<ot_classic>*, OscillatorStorage*) {}
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {knob(0, "PITCH", 0, 0),
                knob(1, "SHAPE", 0, 1),
                knob(2, "", 0, 2),
                knob(3, "", 0, 3),
                caption("1- WIDTH - 2", 37.48f, 55.f, 2),
                knob(6, "DETUNE", 1, 0),
                knob(4, "SUB MIX", 1, 2),
                knob(5, "SYNC", 1, 3),
                light(LayoutItem::EXTENDED_SWITCH, 46, 0)};
    }
};

// ---- Sine
template <>
struct VCOConfig<ot_sine> : VCOConfigDefaults {
    static std::function<std::string(const std::string&)> rightMenuTransformFunction() {
        return config_detail::plainMenuText();
    }
    static constexpr VCOValueItem valueItem{true, 75.f, 1};
    static void seedSlot(OscillatorStorage* s) { s->param[1].set_extend_range(true); }
    static void configureVCOSpecificParameters(VCO<ot_sine>* m) {
        m->configOnOff(41, 0, "Enable Low Cut");
        m->configOnOff(42, 0, "Enable High Cut");
        m->configOnOff(43, 0, "Enable Vintage Feedback");
        m->configParam(44, 0.f, 1.f, 0.f, "Unused");
    }
    static void processVCOSpecificParameters(VCO<ot_sine>* m, OscillatorStorage* s) {
        using namespace config_detail;
        deactivateUnless(s, 3, on(m, 41));
        deactivateUnless(s, 4, on(m, 42));
        s->param[1].deform_type = on(m, 43) ? 1 : 0;
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {knob(0, "PITCH", 0, 0),
                knob(2, "FEEDBACK", 0, 1),
                switchAt(LayoutItem::VINTAGE_SWITCH, 43, 23.48f, 55.f, 1),
                knob(6, "DETUNE", 1, 0),
                knob(4, "", 1, 2),
                light(LayoutItem::POWER_SWITCH, 41, 2),
                knob(5, "", 1, 3),
                light(LayoutItem::POWER_SWITCH, 42, 3),
                caption("LO - CUT - HI", 37.48f, 71.f, 2),
                light(LayoutItem::EXTENDED_SWITCH, 46, 0)};
    }
};

// ---- Wavetable
template <>
struct VCOConfig<ot_wavetable> : VCOConfigDefaults {
    static void configureVCOSpecificParameters(VCO<ot_wavetable>* m) {
        config_detail::configUnused(m, 41, true);
    }
    static void processVCOSpecificParameters(VCO<ot_wavetable>*, OscillatorStorage*) {}
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {knob(0, "PITCH", 0, 0),
                knob(1, "MORPH", 0, 1),
                knob(3, "SAT", 0, 2),
                knob(4, "FORMANT", 0, 3),
                knob(6, "DETUNE", 1, 0),
                knob(2, "", 1, 2),
                knob(5, "", 1, 3),
                caption("V - SKEW - H", 37.48f, 71.f, 2),
                light(LayoutItem::EXTENDED_SWITCH, 46, 0)};
    }
};

// ---- S&H Noise
template <>
struct VCOConfig<ot_shnoise> : VCOConfigDefaults {
    static void configureVCOSpecificParameters(VCO<ot_shnoise>* m) {
        m->configOnOff(41, 0, "Enable Low Cut");
        m->configOnOff(42, 0, "Enable High Cut");
        config_detail::configUnused(m, 43, false);
    }
    static void processVCOSpecificParameters(VCO<ot_shnoise>* m, OscillatorStorage* s) {
        using namespace config_detail;
        deactivateUnless(s, 2, on(m, 41));
        deactivateUnless(s, 3, on(m, 42));
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {knob(0, "PITCH", 0, 0),
                knob(1, "CORREL", 0, 1),
                knob(2, "WIDTH", 0, 2),
                knob(5, "SYNC", 0, 3),
                knob(6, "DETUNE", 1, 0),
                knob(3, "", 1, 2),
                light(LayoutItem::POWER_SWITCH, 41, 2),
                knob(4, "", 1, 3),
                light(LayoutItem::POWER_SWITCH, 42, 3),
                caption("LO - CUT - HI", 37.48f, 71.f, 2),
                light(LayoutItem::EXTENDED_SWITCH, 46, 0)};
    }
};

// ---- FM3
template <>
struct VCOConfig<ot_FM3> : VCOConfigDefaults {
    static constexpr bool showsUnison = false;
    static void configureVCOSpecificParameters(VCO<ot_FM3>* m) {
        m->configOnOff(41, 0, "M1 Ratio Absolute");
        m->configOnOff(42, 0, "M2 Ratio Absolute");
        m->configOnOff(43, 0, "Extend Feedback");
        m->configOnOff(44, 0, "Enable Vintage Feedback");
    }
    static void processVCOSpecificParameters(VCO<ot_FM3>* m, OscillatorStorage* s) {
        using namespace config_detail;
        s->param[1].absolute = on(m, 41);
        s->param[3].absolute = on(m, 42);
        if (s->param[6].extend_range != on(m, 43)) {
            s->param[6].set_extend_range(on(m, 43));
            if (s == m->oscStorage) m->slotRangeMoved();
        }
        s->param[6].deform_type = on(m, 44) ? 1 : 0;
    }
    static void addMenuItems(VCO<ot_FM3>* m, rack::ui::Menu* menu) {
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(config_detail::toggleItem(m, "M1 Absolute", 41));
        menu->addChild(config_detail::toggleItem(m, "M2 Absolute", 42));
    }
    static std::string modulatorCaption(modules::QZModule* m, int id, const char* which) {
        const bool absolute = m && m->params[id].getValue() > 0.5f;
        return std::string("AMT - ") + which + (absolute ? " - FREQ" : " - RATIO");
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {knob(0, "PITCH", 0, 0),
                knob(7, "FEEDBACK", 0, 1),
                switchAt(LayoutItem::VINTAGE_SWITCH, 44, 23.48f, 55.f, -1),
                switchAt(LayoutItem::EXTENDED_SWITCH, 43, 23.48f, 55.f, 1),
                knob(1, "", 0, 2),
                knob(2, "", 0, 3),
                dynamicCaption(37.48f, 55.f, 2,
                               [](modules::QZModule* m) { return modulatorCaption(m, 41, "M1"); }),
                knob(3, "", 1, 0),
                knob(4, "", 1, 1),
                dynamicCaption(9.48f, 71.f, 2,
                               [](modules::QZModule* m) { return modulatorCaption(m, 42, "M2"); }),
                knob(5, "", 1, 2),
                knob(6, "", 1, 3),
                caption("AMT - M3 - FREQ", 37.48f, 71.f, 2)};
    }
};

// ---- FM2
template <>
struct VCOConfig<ot_FM2> : VCOConfigDefaults {
    static constexpr bool showsUnison = false;
    static void configureVCOSpecificParameters(VCO<ot_FM2>* m) {
        m->configOnOff(41, 0, "Extend Feedback");
        m->configOnOff(42, 0, "Enable Vintage Feedback");
        config_detail::configUnused(m, 43, false);
    }
    static void processVCOSpecificParameters(VCO<ot_FM2>* m, OscillatorStorage* s) {
        using namespace config_detail;
        if (s->param[6].extend_range != on(m, 41)) {
            s->param[6].set_extend_range(on(m, 41));
            if (s == m->oscStorage) m->slotRangeMoved();
        }
        s->param[6].deform_type = on(m, 42) ? 1 : 0;
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {knob(0, "PITCH", 0, 0),
                knob(7, "FEEDBACK", 0, 1),
                switchAt(LayoutItem::VINTAGE_SWITCH, 42, 23.48f, 55.f, -1),
                switchAt(LayoutItem::EXTENDED_SWITCH, 41, 23.48f, 55.f, 1),
                knob(1, "", 0, 2),
                knob(2, "", 0, 3),
                caption("AMT - M1 - RATIO", 37.48f, 55.f, 2),
                knob(5, "OFFSET", 1, 0),
                knob(6, "PHASE", 1, 1),
                knob(3, "", 1, 2),
                knob(4, "", 1, 3),
                caption("AMT - M2 - RATIO", 37.48f, 71.f, 2)};
    }
};

// ---- Window
template <>
struct VCOConfig<ot_window> : VCOConfigDefaults {
    static std::function<std::string(const std::string&)> rightMenuTransformFunction() {
        return config_detail::plainMenuText();
    }
    static constexpr VCOValueItem valueItem{true, 75.f, 3};
    static void seedSlot(OscillatorStorage* s) { s->param[0].set_extend_range(true); }
    static void configureVCOSpecificParameters(VCO<ot_window>* m) {
        m->configOnOff(41, 0, "Enable Low Cut");
        m->configOnOff(42, 0, "Enable High Cut");
        config_detail::configUnused(m, 43, false);
    }
    static void processVCOSpecificParameters(VCO<ot_window>* m, OscillatorStorage* s) {
        using namespace config_detail;
        deactivateUnless(s, 3, on(m, 41));
        deactivateUnless(s, 4, on(m, 42));
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {knob(0, "PITCH", 0, 0),
                knob(1, "MORPH", 0, 1),
                knob(2, "FORMANT", 0, 2),
                knob(6, "DETUNE", 1, 0),
                knob(4, "", 1, 2),
                light(LayoutItem::POWER_SWITCH, 41, 2),
                knob(5, "", 1, 3),
                light(LayoutItem::POWER_SWITCH, 42, 3),
                caption("LO - CUT - HI", 37.48f, 71.f, 2),
                light(LayoutItem::EXTENDED_SWITCH, 46, 0)};
    }
};

// ---- Modern
template <>
struct VCOConfig<ot_modern> : VCOConfigDefaults {
    static void seedSlot(OscillatorStorage* s) { s->param[0].set_value_f01(1.f, false); }
    static void configureVCOSpecificParameters(VCO<ot_modern>* m) {
        m->configParam(41, 0.f, 2.f, 0.f, "Shape");
        m->configParam(42, 0.f, 1.f, 0.f, "Sub");
        m->configParam(43, 0.f, 1.f, 0.f, "SubSync");
        m->configParam(44, 0.f, 1.f, 0.f, "Unused");
    }
    static void processVCOSpecificParameters(VCO<ot_modern>* m, OscillatorStorage* s) {
        using namespace config_detail;
        int form = roundedParam(m->params[41].getValue());
        if (on(m, 42)) form += 0x400;
        if (on(m, 43)) form += 0x800;
        s->param[2].deform_type = form;
    }
    static void addMenuItems(VCO<ot_modern>* m, rack::ui::Menu* menu) {
        menu->addChild(new rack::ui::MenuSeparator);
        const int shape = roundedParam(m->params[41].getValue());
        const char* names[3] = {"Multi: Triangle", "Multi: Square", "Multi: Sine"};
        for (int v = 0; v < 3; ++v)
            menu->addChild(rack::createMenuItem(names[v], shape == v ? "\u2714" : "",
                                                [m, v] { m->params[41].setValue(static_cast<float>(v)); }));
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(config_detail::toggleItem(m, "Multi: Sub-Oscillator", 42));
        menu->addChild(config_detail::toggleItem(m, "Multi: Sub Skips Sync", 43));
    }
    static std::string multiCaption(modules::QZModule* m) {
        if (!m) return "DYN";
        std::string text = m->params[42].getValue() > 0.5f ? "SUB" : "";
        switch (roundedParam(m->params[41].getValue())) {
            case 0:
                return text + "TRI";
            case 1:
                return text + "SQR";
            case 2:
                return text + "SINE";
            default:
                return text + "ERR";
        }
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {knob(0, "PITCH", 0, 0),
                knob(1, "SAW", 0, 1),
                knob(2, "PULSE", 0, 2),
                knob(3, "", 0, 3),
                dynamicCaption(51.48f, 55.f, 1, multiCaption),
                knob(6, "DETUNE", 1, 0),
                knob(4, "WIDTH", 1, 2),
                knob(5, "SYNC", 1, 3),
                light(LayoutItem::EXTENDED_SWITCH, 46, 0)};
    }
};

// ---- String
template <>
struct VCOConfig<ot_string> : VCOConfigDefaults {
    static std::function<std::string(const std::string&)> rightMenuTransformFunction() {
        return config_detail::shortExciterText;
    }
    static constexpr bool showsUnison = false;
    static constexpr bool showsOversamplingSwitch = true;
    static constexpr VCOValueItem valueItem{true, 61.f, 1};
    static void seedSlot(OscillatorStorage* s) { s->param[6].deform_type = 256; }
    static void configureVCOSpecificParameters(VCO<ot_string>* m) {
        m->configOnOff(41, 0, "Enable 2X Internal Oversampling");
        config_detail::configUnused(m, 42, false);
        // A knob holds its parameter's value as a 0..1 position, and -1..1 values such as the
        // detune's 0.1 come back from it a rounding away: the slots start at the knobs' values, as
        // every set-up takes them, so a saved state reads the same before and after the first block.
        for (OscillatorStorage* s : {m->oscStorage, m->oscStorageDisplay})
            for (int i = 0; i < n_osc_params; ++i)
                s->param[i].set_value_f01(m->params[1 + i].getValue(), false);
    }
    static void processVCOSpecificParameters(VCO<ot_string>* m, OscillatorStorage* s) {
        const bool on = config_detail::on(m, 41);
        const int want = on ? 4 : 2;
        int& d = s->param[1].deform_type;
        if ((d & 6) != want) {
            d = (d & ~6) | want;
            if (s == m->oscStorage) m->forceRespawn = true;
        }
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {knob(0, "PITCH", 0, 0),
                knob(2, "EXCITER", 0, 1),
                knob(3, "", 0, 2),
                knob(4, "", 0, 3),
                caption("S1 - DECAY - S2", 37.48f, 55.f, 2),
                audioInput(9.48f),
                knob(5, "DETUNE", 1, 1),
                knob(6, "BALANCE", 1, 2),
                knob(7, "STIFF", 1, 3)};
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
    static std::function<std::string(const std::string&)> rightMenuTransformFunction() {
        return config_detail::plainMenuText();
    }
    static constexpr bool showsUnison = false;
    static constexpr VCOValueItem valueItem{true, 41.f, 1};
    static void seedSlot(OscillatorStorage* s) {
        s->param[5].set_value_f01(0.5f, false);
        s->param[6].set_value_f01(0.5f, false);
    }
    static void configureVCOSpecificParameters(VCO<ot_korrel>* m) {
        m->configOnOff(41, 0, "Enable LPG on Trigger");
        m->configOnOffNoRand(42, 0, "Randomize Includes Engine");
        config_detail::configUnused(m, 43, false);
        m->lastResetConnected = m->inputs[1].getChannels() > 0 ? 1 : 0;
        m->lastLPGDeactivated = m->oscStorage->param[5].deactivated ? 1 : 0;
    }
    static void processVCOSpecificParameters(VCO<ot_korrel>* m, OscillatorStorage* s) {
        using namespace config_detail;
        // The plot's voice runs free: its gate stays off whatever the switch says.
        if (s != m->oscStorage) {
            s->param[5].deactivated = true;
            return;
        }
        const bool connected = m->inputs[1].getChannels() > 0;
        const bool gate = on(m, 41);
        if (!m->lastResetConnected && !gate && connected)
            m->params[41].setValue(1.f);
        else if (m->lastResetConnected && gate && !connected)
            m->params[41].setValue(0.f);
        m->lastResetConnected = connected ? 1 : 0;
        m->oscStorage->param[5].deactivated = !on(m, 41);
        const bool randomEngine = on(m, 42);
        if (m->paramQuantities[1]->randomizeEnabled != randomEngine)
            m->paramQuantities[1]->randomizeEnabled = randomEngine;
    }
    static void addMenuItems(VCO<ot_korrel>* m, rack::ui::Menu* menu) {
        const bool marked = roundedParam(m->params[42].getValue()) != 0;
        menu->addChild(rack::createMenuItem("Randomize Korrel Engine", marked ? "\u2714" : "", [m, marked] {
            m->params[42].setValue(marked ? 0.f : 1.f);
            m->paramQuantities[1]->randomizeEnabled = !marked;
        }));
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        auto dynamicKnob = [](int id, int row, int column, std::string (*fn)(modules::QZModule*)) {
            LayoutItem r = knob(id, "DYN", row, column);
            r.hasDynamicLabel = true;
            r.dynamicLabelFunction = fn;
            return r;
        };
        return {knob(0, "PITCH", 0, 0),
                dynamicKnob(2, 0, 2, korrelFirstParam),
                dynamicKnob(3, 0, 3, korrelSecondParam),
                knob(6, "RESP", 1, 0),
                light(LayoutItem::POWER_SWITCH, 41, 0),
                knob(7, "DECAY", 1, 1),
                dynamicKnob(4, 1, 2, korrelThirdParam),
                dynamicKnob(5, 1, 3, korrelFourthParam)};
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
    const int e = vco->oscStorageDisplay->param[0].value.i;
    if (e < 0 || e > 15) return std::to_string(e);
    return words[e][which];
}

// ---- Alias
template <>
struct VCOConfig<ot_alias> : VCOConfigDefaults {
    /** The harmonic editor over the plot's box; it calls `onClose` with itself when closed. */
    static rack::widget::Widget* createCustomEditorAt(rack::math::Vec pos, rack::math::Vec size,
                                                      VCO<ot_alias>* m,
                                                      std::function<void(rack::widget::Widget*)> onClose);
    static std::function<std::string(const std::string&)> rightMenuTransformFunction() {
        return config_detail::plainMenuText();
    }
    static constexpr VCOValueItem valueItem{true, 75.f, 1};
    static constexpr bool hasCustomEditor = true;
    /** The "Additive" wave is the one the editor shapes. */
    static bool showsEditButton(const OscillatorStorage* s) { return s->param[0].value.i == 17; }
    /** The waves that read memory contents are left out. */
    static bool offersValue(int v) { return v < 4 || v > 8; }
    static void configureVCOSpecificParameters(VCO<ot_alias>* m) {
        config_detail::configUnused(m, 41, true);
        for (int n = 1; n <= 16; ++n) {
            const float v = static_cast<float>(1.0 / n);
            m->configParam(49 + n, -1.f, 1.f, v, "Additive Harmonic " + std::to_string(n));
            m->params[49 + n].setValue(v);
        }
    }
    static void processVCOSpecificParameters(VCO<ot_alias>* m, OscillatorStorage* s) {
        for (int n = 1; n <= 16; ++n)
            s->extra_config_data[n - 1] = std::clamp(m->params[49 + n].getValue(), -1.f, 1.f);
        if (s != m->oscStorage) return;
        rack::engine::ParamQuantity* q = m->paramQuantities[1];
        const Parameter& shape = m->oscStorage->param[0];
        if (shape.valtype != valtype_int) return;
        const double lo = shape.min_value.i, range = static_cast<double>(shape.max_value.i) - lo;
        if (range <= 0) return;
        const double x = q->getValue();
        const double w = lo + std::trunc((x - 0.005) * 1.0101010101010102 * range + 0.5);
        if (w == 7 || w == 8)
            q->setValue(static_cast<float>((3 - lo) * 0.99 / range + 0.005));
        else if (w >= 4 && w <= 6)
            q->setValue(static_cast<float>((9 - lo) * 0.99 / range + 0.005));
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace config_detail;
        return {knob(0, "PITCH", 0, 0), knob(2, "WARP", 0, 2),
                knob(3, "MASK", 0, 3),  knob(6, "DETUNE", 1, 0),
                audioInput(23.48f),     knob(4, "THRESH", 1, 2),
                knob(5, "CRUSH", 1, 3), light(LayoutItem::EXTENDED_SWITCH, 46, 0)};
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
/** Sets the Alias module's 16 harmonics (ids 50 to 65) to a preset, through their quantities. */
inline void applyAdditivePreset(VCO<ot_alias>* m, AdditivePreset preset) {
    for (int n = 1; n <= 16; ++n) m->paramQuantities[49 + n]->setValue(additivePresetValue(preset, n));
}

}  // namespace vlk::brevoqz_rack::vco
