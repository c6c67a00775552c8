#pragma once
// A watched parameter for displays that redraw only on change: its value, or the modulated value of
// channel 0 that the module's modulation assistant (`modAssist`) computed.
#include <rack.hpp>

namespace vlk::brevoqz_rack::widgets {

template <class M>
struct DirtyHelper {
    M* module = nullptr;
    float lastValue = 0.f;
    int par = 0;
    bool useModulated = false;

    float value() const {
        if (!module) return 0.f;
        return useModulated ? module->modAssist.values[par][0] : module->params[par].getValue();
    }
    /** Whether the value changed since the last call; it is kept as lastValue. */
    bool changed() {
        const float v = value();
        if (v == lastValue) return false;
        lastValue = v;
        return true;
    }
};

}  // namespace vlk::brevoqz_rack::widgets
