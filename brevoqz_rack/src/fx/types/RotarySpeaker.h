#pragma once
// The Rotary Speaker module: its record, switches and hooks, and its panel.
#include "dsp/effects/modulation/RotarySpeakerEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_rotaryspeaker> : FXConfigDefaults {
    using Engine = RotarySpeakerEffect;
    static constexpr FXTypeRecord record{
        fxt_rotaryspeaker, "BrevoQZFXRotarySpeaker", 61, 9, 2, 8, true, false, 1};
    static constexpr std::array<StageSwitch, 1> stageSwitches{{{60, 4, StageSwitch::ACTIVATE, true}}};
    template <class M>
    static void configSpecificParams(M* m) {
        m->template configParam<rack::engine::ParamQuantity>(60, 0.f, 1.f, 1.f, "Enable Drive");
        m->params[60].setValue(1.f);
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob12("HORN", 0, C12, TOP),
                knob12("ROTOR", 3, C34, TOP),
                input("CLOCK", 4, C12, MIDDLE),
                knob9("DRIVE", 4, C34, MIDDLE),
                power(60, C34, MIDDLE, 1),
                knob9("DOPPLER", 1, C1, BOTTOM),
                knob9("TREM", 2, C2, BOTTOM),
                group("MOD", C1, BOTTOM, 2),
                knob9("WIDTH", 6, C3, BOTTOM),
                knob9("MIX", 7, C4, BOTTOM),
                group("OUTPUT", C3, BOTTOM, 2),
                LayoutItem::createPresetPlusOneArea(),
                item(LayoutItem::LCD_MENU_ITEM, "MODEL", 5, 0.f, 19.f)};
    }
};

}  // namespace vlk::brevoqz_rack::fx
