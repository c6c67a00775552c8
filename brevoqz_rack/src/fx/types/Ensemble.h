#pragma once
// The Ensemble module: its record, switches and hooks, and its panel.
#include "dsp/effects/modulation/BBDEnsembleEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_ensemble> : FXConfigDefaults {
    using Engine = BBDEnsembleEffect;
    static constexpr FXTypeRecord record{fxt_ensemble, "BrevoQZFXEnsemble", 60, 9, 2, 11, false, false, 1};
    // The effect also types its Reconstruction Filter (slot 11), which takes no modulation here.
    static constexpr int unmodulatedLastSlot = 11;
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob12("LFO RATE 1", 1, C12, MEDIUM),
                knob12("LFO RATE 2", 3, C34, MEDIUM),
                knob9("IN FILTER", 0, C1, MIDDLE),
                knob9("CLOCK", 6, C2, MIDDLE),
                group("BBD", C1, MIDDLE, 2),
                knob9("LFO1", 2, C3, MIDDLE),
                knob9("LFO2", 4, C4, MIDDLE),
                group("DEPTH", C3, MIDDLE, 2),
                knob9("FEEDBACK", 8, C1, BOTTOM),
                knob9("SAT", 7, C2, BOTTOM),
                LayoutItem::createGrouplabel("DELAY", C1, BOTTOM, 2),
                knob9("WIDTH", 9, C3, BOTTOM),
                knob9("MIX", 10, C4, BOTTOM),
                LayoutItem::createGrouplabel("OUTPUT", C3, BOTTOM, 2),
                LayoutItem::createPresetPlusOneArea(),
                fullMenuItem("TYPE", 5)};
    }
};

}  // namespace vlk::brevoqz_rack::fx
