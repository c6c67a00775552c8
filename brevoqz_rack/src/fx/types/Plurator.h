#pragma once
// The Plurator module: its record, switches and hooks, and its panel.
#include "dsp/effects/eq/PluratorEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_plurator> : FXConfigDefaults {
    using Engine = PluratorEffect;
    static constexpr FXTypeRecord record{fxt_plurator, "BrevoQZFXPlurator", 61, 9, 2, 12, false, false, 1};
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

}  // namespace vlk::brevoqz_rack::fx
