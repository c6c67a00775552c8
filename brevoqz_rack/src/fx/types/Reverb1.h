#pragma once
// The Reverb 1 module: its record, switches and hooks, and its panel.
#include "dsp/effects/reverb/Reverb1Effect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_reverb> : FXConfigDefaults {
    using Engine = Reverb1Effect;
    static constexpr FXTypeRecord record{fxt_reverb, "BrevoQZFXReverb", 62, 9, 2, 11, false, false, 1};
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

}  // namespace vlk::brevoqz_rack::fx
