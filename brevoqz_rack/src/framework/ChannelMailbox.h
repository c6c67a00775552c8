#pragma once
// What a channel needs when it comes into use (an effect, an oscillator's memory), made ahead on the
// interface side and handed to the audio thread, which installs it where a block begins.
//
// The hand-off: one slot per channel, one producer (the interface side) and one consumer (the audio
// thread). The producer stores into a slot only while it is empty and the audio thread only ever
// empties it, so neither overwrites what the other may still read; the release store and the
// acquire exchange order the piece's construction before the audio thread's first use of it.
#include <array>
#include <atomic>

namespace vlk::brevoqz_rack::modules {

template <class Piece, int Slots>
class ChannelMailbox {
  public:
    ChannelMailbox() = default;
    ChannelMailbox(const ChannelMailbox&) = delete;
    ChannelMailbox& operator=(const ChannelMailbox&) = delete;
    /** Whatever was delivered and never taken goes with the mailbox. */
    ~ChannelMailbox() {
        for (auto& s : slots) delete s.exchange(nullptr);
    }

    // Audio thread
    /** The delivered piece of the channel, now the caller's, or nullptr when none waits. */
    Piece* take(int channel) {
        if (!slots[channel].load(std::memory_order_relaxed)) return nullptr;
        return slots[channel].exchange(nullptr, std::memory_order_acquire);
    }

    // Interface side
    void deliver(int channel, Piece* piece) { slots[channel].store(piece, std::memory_order_release); }

  private:
    std::array<std::atomic<Piece*>, Slots> slots{};
};

}  // namespace vlk::brevoqz_rack::modules
