#pragma once

#include <atomic>

// One word that `process` writes and the panel reads while the module runs (the step counts the
// length displays show). The value stands alone (no other memory is published with it), so relaxed
// order is enough; on both targets a relaxed load or store of a word is a plain move, and the audio
// path pays nothing for it.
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
