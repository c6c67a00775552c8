#pragma once
// What a channel needs after a mode change (an effect, an oscillator's memory), made by the
// module's background task and handed to the audio thread, which installs it where a block begins.
//
// The hand-off: one slot per channel, one producer (the task) and one consumer (the audio thread).
// The task stores into a slot only while it is empty and the audio thread only ever empties it, so
// neither overwrites what the other may still read; the release store and the acquire exchange
// order the piece's construction before the audio thread's first use of it. Which channels the
// audio thread wants travels the other way as one count it alone raises.
#include <array>
#include <atomic>
#include <cstdint>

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
    /** Asks for pieces of channels 0..channels-1 (the count never goes down). */
    void want(int channels) {
        if (channels > wanted.load(std::memory_order_relaxed))
            wanted.store(channels, std::memory_order_release);
    }
    /** The delivered piece of the channel, now the caller's, or nullptr when none waits. */
    Piece* take(int channel) {
        if (!slots[channel].load(std::memory_order_relaxed)) return nullptr;
        return slots[channel].exchange(nullptr, std::memory_order_acquire);
    }

    // Background task
    int wantedChannels() const { return wanted.load(std::memory_order_acquire); }
    void deliver(int channel, Piece* piece) { slots[channel].store(piece, std::memory_order_release); }

  private:
    std::array<std::atomic<Piece*>, Slots> slots{};
    std::atomic<int32_t> wanted{0};
};

}  // namespace vlk::brevoqz_rack::modules
