#pragma once
// The Exciter module: its record, switches and hooks, and its panel.
#include "dsp/effects/drive/ExciterEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_exciter> : FXConfigDefaults {
    using Engine = kestdsp::ExciterEffect;
    static constexpr FXTypeRecord record{fxt_exciter, "BrevoQZFXExciter", 60, 9, 2, 5, false, false, 1};
    // The Exciter drives its input 2/3 as hot; its output clip gives the headroom back.
    static constexpr double inputDrive = static_cast<double>(0.666666f);
    static float shapeOutput(float sample) {
        const float x = std::clamp(sample * 1.5000015f, -1.5f, 1.5f);
        const double xd = x;
        return static_cast<float>(xd - (4.0 / 27.0) * xd * xd * xd);
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob16("DRIVE", 0, C23, FEATURE),
                knob9("ATTACK", 2, C1, BOTTOM),
                knob9("RELEASE", 3, C2, BOTTOM),
                group("SHAPE", C1, BOTTOM, 2),
                knob9("TONE", 1, C3, BOTTOM),
                knob9("MIX", 4, C4, BOTTOM),
                item(LayoutItem::LCD_BACKGROUND, "ERR", -1, -1.f, PLAIN_LCD)};
    }
};

}  // namespace vlk::brevoqz_rack::fx
