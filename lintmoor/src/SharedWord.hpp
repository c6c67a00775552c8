#pragma once

#include <atomic>

// One word that the audio thread and the panel both touch while the module runs: `process` writes a
// value the panel shows, or a menu writes a setting `process` picks up on its next sample. Each such
// value stands alone (no other memory is published with it), so relaxed order is enough; on both
// targets a relaxed load or store of a word is a plain move, and the audio path pays nothing.
//
// Only single words go through here. A change the panel makes to two words at once (a setting and
// the sequencer position it restarts) is split into a word and a request the audio thread applies,
// so that the audio thread stays the only writer of its own running state.
template <class T>
class SharedWord {
  public:
    constexpr SharedWord(T value = T()) noexcept : value_(value) {}
    SharedWord(const SharedWord&) = delete;
    SharedWord& operator=(const SharedWord&) = delete;

    operator T() const noexcept { return value_.load(std::memory_order_relaxed); }
    SharedWord& operator=(T value) noexcept {
        value_.store(value, std::memory_order_relaxed);
        return *this;
    }

  private:
    static_assert(std::atomic<T>::is_always_lock_free, "a shared word must not take a lock");
    std::atomic<T> value_;
};
