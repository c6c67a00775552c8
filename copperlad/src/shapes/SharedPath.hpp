#pragma once
// A fixed-size text slot that any thread writes and reads without locks or waiting.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

namespace shapes {

/** Seqlock over N + 1 bytes. `sequence` is even while the text is stable and odd while one writer
 * changes it; each completed write adds 2. A reader copies the text and keeps the copy only when
 * the sequence was even before and unchanged after. Both sides give up after 1000 immediate
 * tries: a lost write is dropped and a reader that never got a stable copy sees the empty text,
 * which every caller treats as "none". The bytes are relaxed atomics so that a racing copy is a
 * defined (if discarded) read. */
template <size_t N>
class SharedPath {
  public:
    static constexpr int kTries = 1000;

    /** A text longer than N characters is stored as the empty text, never cut. */
    void set(const std::string& value) {
        std::array<char, N + 1> copy{};
        if (value.size() <= N) std::memcpy(copy.data(), value.data(), value.size());
        for (int tries = 0; tries < kTries; ++tries) {
            uint32_t s = sequence_.load(std::memory_order_relaxed);
            if (s & 1u) continue;
            if (!sequence_.compare_exchange_weak(s, s + 1, std::memory_order_seq_cst)) continue;
            std::atomic_thread_fence(std::memory_order_seq_cst);
            for (size_t i = 0; i <= N; ++i) text_[i].store(copy[i], std::memory_order_relaxed);
            sequence_.store(s + 2, std::memory_order_release);
            return;
        }
    }

    std::string get() const {
        for (int tries = 0; tries < kTries; ++tries) {
            uint32_t s = sequence_.load(std::memory_order_acquire);
            if (s & 1u) continue;
            std::array<char, N + 1> copy{};
            for (size_t i = 0; i < N; ++i) copy[i] = text_[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence_.load(std::memory_order_relaxed) == s) return std::string(copy.data());
        }
        return {};
    }

  private:
    std::array<std::atomic<char>, N + 1> text_{};
    std::atomic<uint32_t> sequence_{0};
};

using SharedName = SharedPath<255>;
using SharedFolder = SharedPath<1023>;

}  // namespace shapes
