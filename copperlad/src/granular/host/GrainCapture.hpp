#pragma once
// The audio-side half of the Ferrow display: after every engine block it would publish the
// current line and grains into the module's shared record while a Ferrow watches. The record
// carries the pairing flag; the capture itself lands with the Ferrow display.
#include <atomic>

namespace rivor {
class Processor;
}

namespace copperlad_rivor {

struct GrainCaptureShared {
    // True while an unbypassed Ferrow beside the module names it as its source.
    std::atomic<bool> enabled{false};
};

struct GrainCapture {
    GrainCaptureShared* shared = nullptr;
    bool primed = false;  // the continuity state is valid

    // Costs one test per block while nobody watches.
    void AfterBlock(const rivor::Processor& /*processor*/, float /*engine_rate*/) {
        if (!shared || !shared->enabled.load(std::memory_order_relaxed)) return;
        primed = true;
    }
};

}  // namespace copperlad_rivor
