#pragma once
// The Ring Modulator module: its record, switches and hooks, and its panel.
#include <atomic>

#include "dsp/effects/modulation/RingModulatorEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_ringmod> : FXConfigDefaults {
    using Engine = RingModulatorEffect;
    static constexpr FXTypeRecord record{fxt_ringmod, "BrevoQZFXRingMod", 62, 9, 2, 9, false, true, 1};
    static constexpr bool upsamplesSideband = true;
    /** Whether a sideband was patched at the last sample: a newly patched one starts the sideband's
     * up-sampler from rest. */
    struct State {
        std::atomic<bool> sidebandConnected{false};
    };
    static constexpr std::array<StageSwitch, 2> stageSwitches{
        {{60, 6, StageSwitch::ACTIVATE, true}, {61, 7, StageSwitch::ACTIVATE, true}}};
    template <class M>
    static void configSpecificParams(M* m) {
        configCutSwitches(m);
    }
    /** A patched sideband is the carrier: the shape goes to its last value (the external carrier),
     * and back to the first when the sideband goes, unless the user has chosen another shape. */
    template <class M>
    static void adjustParamsBasedOnState(M* m) {
        Parameter& shape = m->fxStorage->p[0];
        if (m->inputs[M::SIDEBAND_L].getChannels() > 0 || m->inputs[M::SIDEBAND_R].getChannels() > 0) {
            pdata external{};
            external.i = shape.max_value.i;
            shape.storeValue(external);
            m->paramQuantities[0]->setValue(1.f);
        } else if (shape.loadValue().i == shape.max_value.i) {
            shape.storeValue(pdata{0});
            m->paramQuantities[0]->setValue(0.f);
        }
    }
    /** True while the external carrier is chosen: frequency, detune and voices then do nothing. */
    static bool carrierIsExternal(modules::QZModule* module);
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        std::vector<LayoutItem> r{
            knob12("FREQUENCY", 1, C23, MEDIUM),
            knob9("BIAS", 4, C1, MIDDLE),
            knob9("LINEAR", 5, C2, MIDDLE),
            LayoutItem::createGrouplabel("DIODE", C1, MIDDLE, 2),
            input("L/MON", 2, C3, MIDDLE),
            input("RIGHT", 3, C4, MIDDLE),
            LayoutItem::createGrouplabel("EXT", C3, MIDDLE, 2),
            knob9("", 6, C1, BOTTOM),
            knob9("", 7, C2, BOTTOM),
            power(60, C1, BOTTOM, -1),
            power(61, C2, BOTTOM, 1),
            label("LO - CUT - HI", C1, BOTTOM, 2),
            withExtra(withExtra(LayoutItem::createGrouplabel("EQ", C1, BOTTOM, 2), "SHORTRIGHT"),
                      "SHORTLEFT"),
            knob9("DETUNE", 2, C3, BOTTOM),
            knob9("MIX", 8, C4, BOTTOM),
            LayoutItem::createPresetPlusOneArea(),
            LayoutItem::createLeftMenuItem("SHAPE", 0),
            LayoutItem::createRightMenuItem("Voices", 3)};
        for (int i : {0, 13, 16, 17}) r[static_cast<size_t>(i)].deactivatedFunction = carrierIsExternal;
        return r;
    }
};

inline bool FXConfig<fxt_ringmod>::carrierIsExternal(modules::QZModule* module) {
    auto* m = dynamic_cast<FX<fxt_ringmod>*>(module);
    if (!m) return false;
    const Parameter& shape = m->fxStorage->p[0];
    return shape.loadValue().i == shape.max_value.i;
}

}  // namespace vlk::brevoqz_rack::fx
