#pragma once
// The Reverb 2 module: its record, switches and hooks, and its panel.
#include "dsp/effects/reverb/Reverb2Effect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_reverb2> : FXConfigDefaults {
    using Engine = Reverb2Effect;
    static constexpr FXTypeRecord record{fxt_reverb2, "BrevoQZFXReverb2", 60, 9, 2, 10, false, false, 1};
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

}  // namespace vlk::brevoqz_rack::fx
