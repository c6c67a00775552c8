#pragma once
// The Frequency Shifter module: its record, switches and hooks, and its panel.
#include "dsp/effects/modulation/FrequencyShifterEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_freqshift> : FXConfigDefaults {
    using Engine = FrequencyShifterEffect;
    static constexpr FXTypeRecord record{
        fxt_freqshift, "BrevoQZFXFrequencyShifter", 61, 9, 2, 5, true, false, 1};
    static constexpr std::array<StageSwitch, 1> stageSwitches{{{60, 0, StageSwitch::EXTEND, false}}};
    template <class M>
    static void configSpecificParams(M* m) {
        m->configOnOff(60, 0.f, "Extend Frequency");
        // The TIME knob stops at the engine value 0: only the shorter half of the range is offered.
        const Parameter& time = m->fxStorage->p[2];
        m->paramQuantities[2]->maxValue = -time.min_value.f / (time.max_value.f - time.min_value.f);
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob14("LEFT", 0, C12, FEATURE),
                extend(60, C12, FEATURE, 2.75f),
                knob14("RIGHT", 1, C34, FEATURE),
                input("CLOCK", 4, C1, BOTTOM),
                knob9("TIME", 2, C2, BOTTOM),
                knob9("FEEDBACK", 3, C3, BOTTOM),
                group("DELAY", C1, BOTTOM, 3),
                knob9("MIX", 4, C4, BOTTOM),
                item(LayoutItem::LCD_BACKGROUND, "ERR", -1, -1.f, PLAIN_LCD)};
    }
};

}  // namespace vlk::brevoqz_rack::fx
