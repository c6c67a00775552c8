#pragma once
// One watched value of a display: a parameter's knob value, or its modulated value on channel 0 as
// the module last published it. Asked once a frame whether it changed.
#include <cstdint>

namespace vlk::brevoqz_rack::widgets {

template <class M>
struct DirtyHelper {
    M* module = nullptr;
    float lastValue = 0.f;
    int32_t param = 0;
    bool useModulatedValue = false;

    float value() const {
        if (!module) return 0.f;
        if (useModulatedValue) return module->shownModulation.value(param);
        auto* q = module->paramQuantities[param];
        return q ? q->getValue() : 0.f;
    }
    /** Stores the current value; true when it differs from the one stored before. */
    bool dirty() {
        const float v = value();
        const bool changed = v != lastValue;
        lastValue = v;
        return changed;
    }
};

}  // namespace vlk::brevoqz_rack::widgets
