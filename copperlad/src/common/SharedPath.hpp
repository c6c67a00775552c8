#pragma once
// A fixed-size text slot that any thread writes and reads without locks or waiting.
#include "common/Seqlocked.hpp"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace copperlad {

/** Up to N characters behind a sequence lock (Seqlocked): a lost write is dropped, and a reader
 * that never got a stable copy sees the empty text, which every caller treats as "none". Writing
 * and reading into a buffer neither allocate, so the audio thread may do both. */
template <size_t N>
class SharedPath {
  public:
    static constexpr size_t kLength = N;

    /** A text longer than N characters is stored as the empty text, never cut. */
    void set(std::string_view value) {
        Text copy{};
        if (value.size() <= N) std::memcpy(copy.data(), value.data(), value.size());
        text_.publish(copy);
    }

    std::string get() const {
        Text copy;
        read(copy.data());
        return std::string(copy.data());
    }

    /** Copies the text into out (N + 1 bytes, zero-terminated). */
    void read(char* out) const {
        Text copy{};
        if (!text_.read(copy)) copy[0] = '\0';
        copy[N] = '\0';
        std::memcpy(out, copy.data(), N + 1);
    }

    void copyFrom(const SharedPath& other) {
        Text copy;
        other.read(copy.data());
        set(std::string_view(copy.data()));
    }

  private:
    using Text = std::array<char, N + 1>;
    Seqlocked<Text> text_;
};

using SharedName = SharedPath<255>;
using SharedFolder = SharedPath<1023>;

}  // namespace copperlad
