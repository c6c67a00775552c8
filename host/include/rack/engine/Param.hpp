#pragma once
#include <atomic>

namespace rack::engine {

/** The value of a knob, switch or button. The engine owns it; the quantity describes it.
 *
 * The panel writes it (a knob turn) while process reads it on the audio thread, so getValue and
 * setValue are relaxed atomic accesses: as cheap as a plain float on both targets, with no order
 * implied beyond the value itself. `value` stays a float for code that points at it. */
struct Param {
    float value = 0.f;

    float getValue() const {
        return std::atomic_ref<float>(const_cast<float&>(value)).load(std::memory_order_relaxed);
    }
    void setValue(float v) { std::atomic_ref<float>(value).store(v, std::memory_order_relaxed); }
};

}  // namespace rack::engine
