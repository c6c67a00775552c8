#pragma once
// Undo records of button randomizes, passed from the audio thread (the only producer) to the
// panel's step on the interface thread (the only consumer). The producer fills a slot before it
// advances `write`, the consumer copies a slot before it advances `read`; the sequentially
// consistent counters publish each slot to the other side. Counters run freely and wrap; a
// counter's slot is its value modulo the capacity.
#include <array>
#include <atomic>
#include <cstdint>

#include "MultaneChannelValues.hpp"

struct MultaneUndoRecord {
    uint8_t channelId = 0;
    MultaneChannelValues before;
    MultaneChannelValues after;
};

class MultaneUndoRing {
  public:
    static constexpr uint32_t kCapacity = 32;

    // Audio thread. False (record dropped) when the ring is full.
    bool tryPush(const MultaneUndoRecord& record);
    // Interface thread. False when the ring is empty.
    bool tryPop(MultaneUndoRecord& record);

  private:
    std::atomic<uint32_t> read_{0};
    std::atomic<uint32_t> write_{0};
    std::array<MultaneUndoRecord, kCapacity> slots_{};
};
