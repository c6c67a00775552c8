#pragma once
// The Tarrow module: its record, switches and hooks, and its panel.
#include "dsp/effects/drive/TarrowEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_tarrow> : FXConfigDefaults {
    using Engine = TarrowEffect;
    static constexpr FXTypeRecord record{fxt_tarrow, "BrevoQZFXTarrow", 60, 9, 2, 11, false, false, 1};
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob12("SATURATION", 5, C12, MEDIUM),
                knob12("DULL", 8, C34, MEDIUM),
                knob9("AMOUNT", 1, C1, MIDDLE),
                knob9("DISTORT", 2, C2, MIDDLE),
                group("BASS BOOST", C1, MIDDLE, 2),
                knob9("SENS", 6, C3, MIDDLE),
                knob9("GAIN", 7, C4, MIDDLE),
                group("NOISE", C3, MIDDLE, 2),
                knob9("INPUT", 0, C1, BOTTOM),
                knob9("OUTPUT", 9, C2, BOTTOM),
                knob9("MIX", 10, C4, BOTTOM),
                LayoutItem::createGrouplabel("GAIN", C1, BOTTOM, 2),
                LayoutItem::createPresetPlusTwoArea(),
                LayoutItem::createLeftMenuItem("BIAS", 3),
                LayoutItem::createRightMenuItem("DISTORTION", 4)};
    }
};

}  // namespace vlk::brevoqz_rack::fx
