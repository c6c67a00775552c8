#pragma once
// The KEST module: its record, switches and hooks, and its panel.
#include "dsp/effects/drive/KESTEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_kest> : FXConfigDefaults {
    using Engine = kestdsp::KESTEffect;
    static constexpr FXTypeRecord record{fxt_kest, "BrevoQZFXKest", 61, 10, 2, 4, false, false, 1};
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

}  // namespace vlk::brevoqz_rack::fx
