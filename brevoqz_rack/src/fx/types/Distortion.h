#pragma once
// The Distortion module: its record, switches and hooks, and its panel.
#include "dsp/effects/drive/DistortionEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_distortion> : FXConfigDefaults {
    using Engine = DistortionEffect;
    static constexpr FXTypeRecord record{
        fxt_distortion, "BrevoQZFXDistortion", 62, 9, 2, 12, false, false, 1};
    static constexpr std::array<StageSwitch, 2> stageSwitches{
        {{60, 3, StageSwitch::ACTIVATE, true}, {61, 9, StageSwitch::ACTIVATE, true}}};
    template <class M>
    static void configSpecificParams(M* m) {
        m->configOnOff(60, 1.f, "Enable Pre High Cut");
        m->configOnOff(61, 1.f, "Enable Post High Cut");
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob12("DRIVE", 4, C12, MEDIUM),
                knob12("FEEDBACK", 5, C34, MEDIUM),
                knob9("GAIN", 0, C1, MIDDLE),
                knob9("FREQ", 1, C2, MIDDLE),
                knob9("BW", 2, C3, MIDDLE),
                knob9("HI CUT", 3, C4, MIDDLE),
                power(60, C4, MIDDLE, 1),
                withExtra(group("PRE-EQ", C1, MIDDLE, 4), "SHORTRIGHT"),
                knob9("GAIN", 6, C1, BOTTOM),
                knob9("FREQ", 7, C2, BOTTOM),
                knob9("BW", 8, C3, BOTTOM),
                knob9("HI CUT", 9, C4, BOTTOM),
                power(61, C4, BOTTOM, 1),
                withExtra(LayoutItem::createGrouplabel("POST-EQ", C1, BOTTOM, 4), "SHORTRIGHT"),
                LayoutItem::createPresetPlusOneArea(),
                item(LayoutItem::LCD_MENU_ITEM, "MODEL", 11, 0.f, 19.f)};
    }
};

}  // namespace vlk::brevoqz_rack::fx
