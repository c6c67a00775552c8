#pragma once
// The Resonator module: its record, switches and hooks, and its panel.
#include "dsp/effects/eq/ResonatorEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_resonator> : FXConfigDefaults {
    using Engine = ResonatorEffect;
    static constexpr FXTypeRecord record{fxt_resonator, "BrevoQZFXResonator", 63, 9, 2, 12, false, false, 1};
    static constexpr std::array<StageSwitch, 3> stageSwitches{{{60, 0, StageSwitch::EXTEND, true},
                                                               {61, 3, StageSwitch::EXTEND, true},
                                                               {62, 6, StageSwitch::EXTEND, true}}};
    template <class M>
    static void configSpecificParams(M* m) {
        m->configOnOff(60, 0.f, "Extend Band 1 Frequency");
        m->configOnOff(61, 0.f, "Extend Band 2 Frequency");
        m->configOnOff(62, 0.f, "Extend Band 3 Frequency");
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob9("FREQ", 0, C1, TOP),
                extend(60, C1, TOP, 1),
                knob9("RES", 1, C2, TOP),
                knob9("GAIN", 2, C3, TOP),
                group("BAND 1", C1, TOP, 3),
                knob9("FREQ", 3, C1, MIDDLE),
                extend(61, C1, MIDDLE, 1),
                knob9("RES", 4, C2, MIDDLE),
                knob9("GAIN", 5, C3, MIDDLE),
                group("BAND 2", C1, MIDDLE, 3),
                knob9("FREQ", 6, C1, BOTTOM),
                extend(62, C1, BOTTOM, 1),
                knob9("RES", 7, C2, BOTTOM),
                knob9("GAIN", 8, C3, BOTTOM),
                LayoutItem::createGrouplabel("BAND 3", C1, BOTTOM, 3),
                knob9("OUTPUT", 10, C4, MIDDLE),
                knob9("MIX", 11, C4, BOTTOM),
                LayoutItem::createPresetPlusOneArea(),
                fullMenuItem("MODE", 9)};
    }
};

}  // namespace vlk::brevoqz_rack::fx
