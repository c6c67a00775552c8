#pragma once
// The Dravik module: its record, switches and hooks, and its panel.
#include "dsp/effects/drive/DravikEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_dravik> : FXConfigDefaults {
    using Engine = kestdsp::DravikEffect;
    static constexpr FXTypeRecord record{fxt_dravik, "BrevoQZFXDravik", 60, 9, 2, 12, true, false, 1};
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

}  // namespace vlk::brevoqz_rack::fx
