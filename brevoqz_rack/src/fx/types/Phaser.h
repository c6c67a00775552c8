#pragma once
// The Phaser module: its record, switches and hooks, and its panel.
#include "dsp/effects/modulation/PhaserEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_phaser> : FXConfigDefaults {
    using Engine = PhaserEffect;
    static constexpr FXTypeRecord record{fxt_phaser, "BrevoQZFXPhaser", 61, 9, 2, 12, true, false, 1};
    static constexpr std::array<StageSwitch, 1> stageSwitches{{{60, 11, StageSwitch::ACTIVATE, true}}};
    template <class M>
    static void configSpecificParams(M* m) {
        m->configOnOff(60, 1.f, "Enable Tone Filter");
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob9("RATE", 3, C1, TOP),
                knob9("DEPTH", 4, C2, TOP),
                knob9("STEREO", 5, C3, TOP),
                knob9("TONE", 11, C4, TOP),
                power(60, C4, TOP, 1),
                knob9("SPREAD", 9, C1, MIDDLE),
                knob9("CENTER", 0, C2, MIDDLE),
                knob9("SHARP", 2, C3, MIDDLE),
                knob9("FEEDBACK", 1, C4, MIDDLE),
                group("STAGES", C1, MIDDLE, 4),
                input("CLOCK", 4, C1, BOTTOM),
                knob9("WIDTH", 7, C3, BOTTOM),
                knob9("MIX", 6, C4, BOTTOM),
                LayoutItem::createGrouplabel("OUTPUT", C3, BOTTOM, 2),
                LayoutItem::createPresetPlusOneArea(),
                LayoutItem::createLeftMenuItem("WAVE", 10),
                LayoutItem::createRightMenuItem("STAGES", 8)};
    }
};

}  // namespace vlk::brevoqz_rack::fx
