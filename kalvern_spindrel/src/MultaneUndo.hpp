#pragma once
// Multane's undo path. A button randomize records the channel's values before and after on the
// audio thread; the records travel to the panel's step through MultaneUndoRing and become
// RandomizeChannelAction entries of the host's history; an undo or redo sends the values back to
// the audio thread through the channel's MultaneChannelMailbox.
#include <rack.hpp>

#include <array>
#include <atomic>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Channel values
// The six values one Multane channel stores for its knobs and switches.
struct MultaneChannelValues {
    float length = 32.f;
    float hits = 0.5f;
    float shift = 0.f;
    float variation = 0.f;
    bool reverse = false;
    bool invert = false;

    bool operator==(const MultaneChannelValues&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Restores, interface thread to audio thread
// Channel values sent from the interface thread (undo and redo) to the audio thread, which owns
// the channels and copies the knobs into the active one every sample. Writing the channel from the
// interface thread could be overwritten by that copy; instead the audio thread applies the values
// at its next sample and then moves the knobs itself.
//
// One slot per channel; a newer post replaces an older one that was not taken yet, which is what
// a run of undos and redos wants. The poster writes the values, then raises `pending` (release);
// the taker lowers `pending` (acquire) before it reads them. A post that overlaps a take raises
// `pending` again, so the taker applies the complete newer values on its next sample.
class MultaneChannelMailbox {
  public:
    // Interface thread.
    void post(const MultaneChannelValues& values) {
        length_.store(values.length, std::memory_order_relaxed);
        hits_.store(values.hits, std::memory_order_relaxed);
        shift_.store(values.shift, std::memory_order_relaxed);
        variation_.store(values.variation, std::memory_order_relaxed);
        reverse_.store(values.reverse, std::memory_order_relaxed);
        invert_.store(values.invert, std::memory_order_relaxed);
        pending_.store(true, std::memory_order_release);
    }

    // Audio thread. False when nothing was posted since the last take.
    bool take(MultaneChannelValues& values) {
        // A plain load first: the locked exchange is only paid when something was posted.
        if (!pending_.load(std::memory_order_acquire)) return false;
        if (!pending_.exchange(false, std::memory_order_acq_rel)) return false;
        values.length = length_.load(std::memory_order_relaxed);
        values.hits = hits_.load(std::memory_order_relaxed);
        values.shift = shift_.load(std::memory_order_relaxed);
        values.variation = variation_.load(std::memory_order_relaxed);
        values.reverse = reverse_.load(std::memory_order_relaxed);
        values.invert = invert_.load(std::memory_order_relaxed);
        return true;
    }

  private:
    std::atomic<bool> pending_{false};
    std::atomic<float> length_{0.f};
    std::atomic<float> hits_{0.f};
    std::atomic<float> shift_{0.f};
    std::atomic<float> variation_{0.f};
    std::atomic<bool> reverse_{false};
    std::atomic<bool> invert_{false};
};

// ---------------------------------------------------------------------------------------------
// Undo records, audio thread to interface thread
// Undo records of button randomizes, passed from the audio thread (the only producer) to the
// panel's step on the interface thread (the only consumer). The producer fills a slot before it
// advances `write`, the consumer copies a slot before it advances `read`; the sequentially
// consistent counters publish each slot to the other side. Counters run freely and wrap; a
// counter's slot is its value modulo the capacity.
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

// ---------------------------------------------------------------------------------------------
// History entry
// Undo entry of one button randomize of one Multane channel. It finds its module again by id, so
// it stays harmless after the module is deleted.
struct RandomizeChannelAction : rack::history::ModuleAction {
    uint8_t channelId = 0;
    MultaneChannelValues after;
    MultaneChannelValues before;

    RandomizeChannelAction(int64_t moduleId, const MultaneUndoRecord& record);
    void undo() override;
    void redo() override;

  private:
    void restore(const MultaneChannelValues& values);
};
