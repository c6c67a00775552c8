#pragma once
// A short status line handed from the audio thread to the panel without a lock or an allocation:
// a fixed buffer guarded by a sequence counter. The one writer makes the counter odd, writes the
// characters, then makes it even again; a reader copies the characters and keeps the copy only
// when it saw the same even count before and after. Every character is an atomic, so a reader that
// races a write sees a mixed text at worst, which the counter then discards. The characters and
// the length are stored with release and loaded with acquire: a reader that sees any of them from
// a write in progress also sees that write's odd count at its second look. (Fences would do the
// same with plain relaxed accesses, but the thread sanitizer does not follow fences.)
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace vlk::brevoqz_rack::modules {

class StatusText {
  public:
    static constexpr size_t capacity = 31;  // longer texts are cut

    /** The audio thread (the one writer). */
    void publish(std::string_view text) {
        const uint32_t s = sequence.load(std::memory_order_relaxed);
        sequence.store(s + 1, std::memory_order_relaxed);
        const size_t n = text.size() < capacity ? text.size() : capacity;
        for (size_t i = 0; i < n; ++i) chars[i].store(text[i], std::memory_order_release);
        length.store(static_cast<uint32_t>(n), std::memory_order_release);
        sequence.store(s + 2, std::memory_order_release);
    }

    /** Any thread: the latest whole text into `out`; false (out untouched) when every try raced a
     * write, which the next call repeats. */
    bool read(std::string& out) const {
        for (int attempt = 0; attempt < 64; ++attempt) {
            const uint32_t before = sequence.load(std::memory_order_acquire);
            if (before & 1u) continue;
            std::array<char, capacity> copy;
            uint32_t n = length.load(std::memory_order_acquire);
            if (n > capacity) n = capacity;
            for (uint32_t i = 0; i < n; ++i) copy[i] = chars[i].load(std::memory_order_acquire);
            if (sequence.load(std::memory_order_relaxed) != before) continue;
            out.assign(copy.data(), n);
            return true;
        }
        return false;
    }

    std::string get() const {
        std::string s;
        read(s);
        return s;
    }

    /** How many texts have been published; the panel redraws only when it moves. */
    uint32_t version() const { return sequence.load(std::memory_order_acquire) / 2; }

  private:
    std::atomic<uint32_t> sequence{0};
    std::atomic<uint32_t> length{0};
    std::array<std::atomic<char>, capacity> chars{};
};

}  // namespace vlk::brevoqz_rack::modules
