#pragma once
// One half-band decimation filter per channel, replaceable while the audio thread runs: the
// interface thread builds a complete new set and posts it; the audio thread adopts it at a block
// boundary and hands the old set back; the interface thread frees that at its next change (or the
// bank at its end). The audio thread never allocates, frees or waits here.
#include <array>
#include <atomic>
#include <memory>

#include "filters/HalfRateFilter.h"

namespace vlk::brevoqz_rack::vco {

template <int Channels>
class HalfbandBank {
  public:
    using Filter = vlk::filters::HalfRate::HalfRateFilter;
    struct Set {
        std::array<std::unique_ptr<Filter>, Channels> filters;
        Set(int order, bool steep) {
            for (auto& f : filters) {
                f = std::make_unique<Filter>(order, steep);
                f->reset();
            }
        }
    };

    HalfbandBank() = default;
    ~HalfbandBank() {
        delete pending.exchange(nullptr);
        delete retired.exchange(nullptr);
    }
    HalfbandBank(const HalfbandBank&) = delete;
    HalfbandBank& operator=(const HalfbandBank&) = delete;

    /** Before the audio thread runs (construction): the filters in use, replaced at once. */
    void buildNow(int order, bool steep) { current = std::make_unique<Set>(order, steep); }

    /** Interface thread: a new set for the audio thread's next block. */
    void post(int order, bool steep) {
        delete retired.exchange(nullptr);
        delete pending.exchange(new Set(order, steep));  // one the audio thread never took
    }

    /** Audio thread, at a block boundary: takes a posted set; the old one goes back. */
    void adoptPending() {
        // Looked at before taking: the exchange is a locked operation, and nearly every block
        // finds nothing posted.
        if (!pending.load(std::memory_order_relaxed)) return;
        Set* next = pending.exchange(nullptr);
        if (!next) return;
        Set* old = current.release();
        current.reset(next);
        old = retired.exchange(old);
        // The interface thread empties `retired` before every post, so nothing was waiting there.
        (void)old;
    }

    Filter& operator[](int channel) { return *current->filters[channel]; }

  private:
    std::unique_ptr<Set> current;
    std::atomic<Set*> pending{nullptr};
    std::atomic<Set*> retired{nullptr};
};

}  // namespace vlk::brevoqz_rack::vco
