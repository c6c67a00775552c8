#pragma once
// A record that any thread writes and any thread copies, without locks or waiting.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace copperlad {

/** A sequence lock over a trivially copyable record. The counter is even while the record is
 * stable and odd while one writer changes it: a writer claims it by moving it from even to odd with
 * compare-and-swap, writes, and moves it on to the next even value, so writers on several threads
 * never interleave. A reader copies the record and keeps the copy only when the counter was even
 * before and unchanged after. Neither side waits or allocates: both give up after kTries immediate
 * tries, so a write that finds no quiet moment is dropped and such a read reports false. The words
 * are atomics, stored with release and loaded with acquire, so a copy racing a write is a defined
 * (and discarded) read, and a reader that saw any new word also sees the counter moved. */
template <class T>
class Seqlocked {
    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr size_t kWords = (sizeof(T) + 7) / 8;

  public:
    static constexpr int kTries = 1000;

    /** False when the write was dropped. */
    bool publish(const T& value) {
        if (!beginWrite()) return false;
        finishWrite(value);
        return true;
    }

    /** The two halves of a publication: between them every reader and every other writer is
     * turned away. finishWrite follows a beginWrite that returned true, on the same thread. */
    bool beginWrite() {
        for (int tries = 0; tries < kTries; ++tries) {
            uint32_t s = sequence_.load(std::memory_order_relaxed);
            if (s & 1u) continue;
            if (!sequence_.compare_exchange_weak(s, s + 1, std::memory_order_seq_cst)) continue;
            std::atomic_thread_fence(std::memory_order_seq_cst);
            return true;
        }
        return false;
    }
    void finishWrite(const T& value) {
        std::array<uint64_t, kWords> words{};
        std::memcpy(words.data(), &value, sizeof(T));
        for (size_t i = 0; i < kWords; ++i) words_[i].store(words[i], std::memory_order_release);
        sequence_.store(sequence_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    bool read(T& out) const {
        std::array<uint64_t, kWords> words;
        for (int tries = 0; tries < kTries; ++tries) {
            const uint32_t s = sequence_.load(std::memory_order_acquire);
            if (s & 1u) continue;
            for (size_t i = 0; i < kWords; ++i) words[i] = words_[i].load(std::memory_order_acquire);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence_.load(std::memory_order_relaxed) != s) continue;
            std::memcpy(static_cast<void*>(&out), words.data(), sizeof(T));
            return true;
        }
        return false;
    }

    /** True once a write has completed. */
    bool written() const { return sequence_.load(std::memory_order_acquire) >= 2; }

  private:
    std::array<std::atomic<uint64_t>, kWords> words_{};
    std::atomic<uint32_t> sequence_{0};
};

}  // namespace copperlad
