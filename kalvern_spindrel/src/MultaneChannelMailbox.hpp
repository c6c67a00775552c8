#pragma once
// Channel values sent from the interface thread (undo and redo) to the audio thread, which owns
// the channels and copies the knobs into the active one every sample. Writing the channel from the
// interface thread could be overwritten by that copy; instead the audio thread applies the values
// at its next sample and then moves the knobs itself.
//
// One slot per channel; a newer post replaces an older one that was not taken yet, which is what
// a run of undos and redos wants. The poster writes the values, then raises `pending` (release);
// the taker lowers `pending` (acquire) before it reads them. A post that overlaps a take raises
// `pending` again, so the taker applies the complete newer values on its next sample.
#include <atomic>

#include "MultaneChannelValues.hpp"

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
