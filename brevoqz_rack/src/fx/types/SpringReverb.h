#pragma once
// The Spring Reverb module: its record, switches and hooks, and its panel.
#include "dsp/effects/reverb/SpringReverbEffect.h"
#include "fx/FXTypes.h"

namespace vlk::brevoqz_rack::fx {

template <>
struct FXConfig<fxt_spring_reverb> : FXConfigDefaults {
    using Engine = kestdsp::SpringReverbEffect;
    static constexpr FXTypeRecord record{
        fxt_spring_reverb, "BrevoQZFXSpringReverb", 61, 10, 2, 8, false, false, 17};
    template <class M>
    static void configSpecificParams(M* m) {
        m->configOnOff(60, 0.f, "Interrupting Cow");
    }
    template <class M>
    static void configExtraInputs(M* m) {
        m->configInput(9, "Trigger to Knock Spring");
    }
    /** A knock holds "Knock" at 1 for one block of the channel whose call saw the edge. Each
     * channel has its own trigger latch; the KNOCK button's latch is one, stepped by every call, so
     * in polyphonic mode its press reaches the first channel of the block and the later ones write
     * 0. */
    template <class M>
    static void processExtraInputs(M* m, int c) {
        float v = 0.f;
        uint8_t& latch = m->triggerLatch[static_cast<size_t>(1 + c)];
        bool fired = false;
        if (extraInputVoltage(m->inputs[9], c, v))
            fired = stepLatch(latch, v, 0.45f);
        else
            latch = 0;
        const bool pressed = stepLatch(m->triggerLatch[0], m->params[60].getValue(), 0.5f);
        m->fxStorage->p[6].set_value_f01(fired || pressed ? 1.f : 0.f, false);
    }
    static std::vector<layout::LayoutItem> getLayout() {
        using namespace fxlayout;
        return {knob14("SIZE", 0, C12, LARGE),
                knob14("DECAY", 1, C34, LARGE),
                input("TRIG", 9, C1, MIDDLE),
                item(LayoutItem::MOMENTARY_BUTTON, "KNOCK", 60, C2, MIDDLE),
                LayoutItem::createGrouplabel("KNOCK", C1, MIDDLE, 2),
                knob12("REFLECT", 2, C34, 50.f),
                knob9("SPIN", 4, C1, BOTTOM),
                knob9("CHAOS", 5, C2, BOTTOM),
                LayoutItem::createGrouplabel("MODULATION", C1, BOTTOM, 2),
                knob9("DAMPING", 3, C3, BOTTOM),
                knob9("MIX", 7, C4, BOTTOM),
                plainLCD()};
    }
};

}  // namespace vlk::brevoqz_rack::fx
