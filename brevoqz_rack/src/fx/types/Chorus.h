#pragma once
// The Chorus module: its record, switches and hooks, and its panel.
#include "dsp/effects/modulation/ChorusEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_chorus4> : FXConfigDefaults {
    using Engine = ChorusEffect<4>;
    static constexpr FXTypeRecord record{fxt_chorus4, "BrevoQZFXChorus", 62, 9, 2, 8, true, false, 1};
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

}  // namespace vlk::brevoqz_rack::fx
