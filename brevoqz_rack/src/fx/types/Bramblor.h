#pragma once
// The Bramblor module: its record, switches and hooks, and its panel.
#include "dsp/effects/modulation/BramblorEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_bramblor> : FXConfigDefaults {
    using Engine = BramblorEffect;
    static constexpr FXTypeRecord record{fxt_bramblor, "BrevoQZFXBramblor", 62, 9, 4, 8, false, false, 1};
    static constexpr std::array<StageSwitch, 2> stageSwitches{
        {{60, 2, StageSwitch::ACTIVATE, true}, {61, 3, StageSwitch::ACTIVATE, true}}};
    static constexpr bool startsPolyphonic = true;
    template <class M>
    static void configSpecificParams(M* m) {
        configCutSwitches(m);
    }
    /** The detected pitch as V/Oct around 0 V and the followed envelope at 10 V full scale. */
    template <class M>
    static void publishExtraOutputs(M* m, Effect* effect, int channel) {
        auto* b = static_cast<BramblorEffect*>(effect);
        for (int i = 0; i < M::blockSize; ++i) {
            const double pitch = static_cast<double>(b->detected_pitch[0][i] + b->detected_pitch[1][i]);
            const double env = static_cast<double>(b->envelope_level[0][i] + b->envelope_level[1][i]);
            m->extraOutputs[0][channel][i] = static_cast<float>(-5.0 + 0.5 * pitch);
            m->extraOutputs[1][channel][i] = static_cast<float>(10.0 * 0.5 * env);
        }
    }
    template <class M>
    static void configExtraOutputs(M* m) {
        m->configOutput(2, "V/Oct Pitch Detection");
        m->configOutput(3, "Envelope Follower");
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob14("PITCH", 4, C12, LARGE),
                knob14("RINGMOD", 5, C34, LARGE),
                knob9("THRESH", 0, C1, MIDDLE),
                knob9("SPEED", 1, C2, MIDDLE),
                knob9("", 2, C3, MIDDLE),
                power(60, C3, MIDDLE, 1),
                knob9("", 3, C4, MIDDLE),
                power(61, C4, MIDDLE, 1),
                label("LO - CUT - HI", C3, MIDDLE, 2),
                withExtra(group("PITCH DETECTION", C1, MIDDLE, 4), "SHORTRIGHT"),
                output("V/OCT", 2, C1, BOTTOM),
                output("ENV", 3, C2, BOTTOM),
                LayoutItem::createGrouplabel("DETECTION", C1, BOTTOM, 2),
                knob9("WIDTH", 6, C3, BOTTOM),
                knob9("MIX", 7, C4, BOTTOM),
                LayoutItem::createGrouplabel("OUTPUT", C3, BOTTOM, 2),
                item(LayoutItem::LCD_BACKGROUND, "ERR", -1, -1.f, PLAIN_LCD)};
    }
};

}  // namespace vlk::brevoqz_rack::fx
