#pragma once
// The Flanger module: its record, switches and hooks, and its panel.
#include "dsp/effects/modulation/FlangerEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_flanger> : FXConfigDefaults {
    using Engine = FlangerEffect;
    static constexpr FXTypeRecord record{fxt_flanger, "BrevoQZFXFlanger", 60, 9, 2, 11, true, false, 1};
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

}  // namespace vlk::brevoqz_rack::fx
