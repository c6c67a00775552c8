#pragma once
// The Fogwen module: its record, switches and hooks, and its panel.
#include "dsp/effects/grain/FogwenEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_fogwen> : FXConfigDefaults {
    using Engine = FogwenEffect;
    static constexpr FXTypeRecord record{fxt_fogwen, "BrevoQZFXFogwen", 62, 11, 2, 12, false, false, 16};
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

inline std::string FXConfig<fxt_fogwen>::modeLabel(modules::QZModule* module, int slot) {
    auto* m = dynamic_cast<FX<fxt_fogwen>*>(module);
    if (!m) return "ERROR";
    const int mode = m->fxStorage->p[0].loadValue().i;
    switch (slot) {
        case 3:
            return mode == 3 ? "WARP" : "SIZE";
        case 5:
            return mode == 0 ? "DENSITY" : mode == 1 || mode == 2 ? "DIFF" : mode == 3 ? "SMEAR" : "ERROR";
        default:
            return mode == 0 || mode == 3 ? "TEXTURE" : mode == 1 || mode == 2 ? "FILTER" : "ERROR";
    }
}

}  // namespace vlk::brevoqz_rack::fx
