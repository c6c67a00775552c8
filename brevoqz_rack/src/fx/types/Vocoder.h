#pragma once
// The Vocoder module: its record, switches and hooks, and its panel.
#include "dsp/effects/eq/VocoderEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_vocoder> : FXConfigDefaults {
    using Engine = VocoderEffect;
    static constexpr FXTypeRecord record{fxt_vocoder, "BrevoQZFXVocoder", 60, 9, 2, 12, false, true, 1};
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob9("GAIN", 0, C1, TOP),
                knob9("GATE", 1, C2, TOP),
                LayoutItem::createGrouplabel("IN", C1, TOP, 2),
                knob9("", 6, C3, TOP),
                knob9("", 7, C4, TOP),
                LayoutItem::createGrouplabel("BAND RANGE", C3, TOP, 2),
                label("MIN - FREQ - MAX", C3, TOP, 2),
                knob9("RANGE", 9, C1, MIDDLE),
                knob9("CENTER", 10, C2, MIDDLE),
                input("L/MON", 2, C3, MIDDLE),
                input("RIGHT", 3, C4, MIDDLE),
                LayoutItem::createGrouplabel("MODULATOR", C1, MIDDLE, 4),
                knob9("FOLLOW", 2, C1, BOTTOM),
                knob9("RES", 3, C2, BOTTOM),
                LayoutItem::createGrouplabel("FILTER BANK", C1, BOTTOM, 2),
                knob9("MIX", 11, C4, BOTTOM),
                LayoutItem::createPresetPlusOneArea(),
                fullMenuItem("BANDS", 5)};
    }
};

}  // namespace vlk::brevoqz_rack::fx
