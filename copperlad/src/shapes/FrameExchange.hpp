#pragma once
// What the shape generators hand from the audio thread to their screens, and the press edges of
// their buttons and gates.
#include "common/Finite.hpp"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace shapes {

/** Two frame slots: the writer fills the one not current, then a full barrier, the slot index, a
 * barrier and an increment of the serial; a reader copies the current slot and keeps the copy
 * only when the serial did not change meanwhile. The copies go word by word through relaxed
 * atomics, so a copy racing a write is a defined read that the serial then throws away. */
template <class T>
class FramePair {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(sizeof(T) % sizeof(uint32_t) == 0 && alignof(T) >= alignof(uint32_t));
    static constexpr size_t kWords = sizeof(T) / sizeof(uint32_t);

  public:
    void publish(const T& frame) {
        const int32_t slot = 1 - index_.load(std::memory_order_relaxed);
        auto* dst = reinterpret_cast<uint32_t*>(&slots_[static_cast<size_t>(slot)]);
        const auto* src = reinterpret_cast<const uint32_t*>(&frame);
        for (size_t i = 0; i < kWords; ++i)
            std::atomic_ref<uint32_t>(dst[i]).store(src[i], std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        index_.store(slot, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        serial_.fetch_add(1);
    }

    /** A consistent copy of the newest frame; false when a write came in between. */
    bool copy(T& out) const {
        const int32_t serial = serial_.load();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        const size_t slot = static_cast<size_t>(index_.load(std::memory_order_relaxed) & 1);
        auto* src = const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(&slots_[slot]));
        auto* dst = reinterpret_cast<uint32_t*>(&out);
        for (size_t i = 0; i < kWords; ++i)
            dst[i] = std::atomic_ref<uint32_t>(src[i]).load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        return serial_.load() == serial;
    }

    int32_t serial() const { return serial_.load(); }

  private:
    std::array<T, 2> slots_{};
    std::atomic<int32_t> index_{0};
    std::atomic<int32_t> serial_{0};
};

/** A press edge that ignores the first reading, so a button held or a gate high at start is none. */
struct PressEdge {
    enum Level : int8_t { UNSET = -1, LOW = 0, HIGH = 1 };
    Level level = UNSET;

    /** A button: high above 0.5. */
    bool button(float value) {
        const Level now = value > 0.5f ? HIGH : LOW;
        const bool edge = level == LOW && now == HIGH;
        level = now;
        return edge;
    }

    /** A gate: high from 1 V, low again at 0.1 V or below; a non-finite voltage reads as low. */
    bool gate(float volts) {
        volts = copperlad::finiteOr0(volts);
        if (volts >= 1.f) {
            const bool edge = level == LOW;
            level = HIGH;
            return edge;
        }
        if (volts <= 0.1f || level == UNSET) level = LOW;
        return false;
    }
};

}  // namespace shapes
