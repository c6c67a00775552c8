#pragma once
// Wavetable load requests from the panel to the audio thread: a 32-slot single-producer ring
// (posted on the interface thread, drained on the audio thread) plus one overflow mailbox, so the
// newest request always arrives even when the ring was not drained for a long time.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace vlk::brevoqz_rack::vco {

struct WavetableLoadRequest {
    static constexpr int pathSize = 256;
    int32_t index = -1;  // list position; -1 loads `path`
    char path[pathSize]{};
    int32_t untaggedFrameSize = -1;  // frame-size hint for WAV files without wavetable information
    bool pathWasCut = false;         // the posted path did not fit; the load job refuses it

    static WavetableLoadRequest byPosition(int position) {
        WavetableLoadRequest r;
        r.index = position;
        return r;
    }
    static WavetableLoadRequest byPath(const char* text, int frameSizeHint) {
        WavetableLoadRequest r;
        r.index = -1;
        const size_t n = text ? std::strlen(text) : 0;
        if (n > 0) std::memcpy(r.path, text, n < pathSize ? n : pathSize);
        r.path[pathSize - 1] = 0;
        r.pathWasCut = n >= pathSize;
        r.untaggedFrameSize = frameSizeHint;
        return r;
    }
};

/** The panel-to-audio mailbox of wavetable load requests. One producer (interface thread), one
 * consumer (audio thread); the consumer wants only the newest request of a drain. */
template <int Slots>
class WavetableRequestRing {
  public:
    WavetableRequestRing() {
        for (auto& s : slots) s = WavetableLoadRequest{};
    }

    /** Producer. Never overwrites a slot the consumer has not taken; when the ring is full the
     * request goes to the overflow mailbox (replacing an older overflow), waiting at most for the
     * consumer to finish copying that mailbox. */
    void post(const WavetableLoadRequest& request) {
        const uint32_t w = writeCounter.load();
        const uint32_t r = readCounter.load();
        if (w - r < static_cast<uint32_t>(Slots)) {
            slots[w % Slots] = request;
            writeCounter.fetch_add(1);
            return;
        }
        uint8_t state = overflowState.load();
        for (;;) {
            if (state != READING && overflowState.compare_exchange_weak(state, WRITING)) break;
            state = overflowState.load();
        }
        overflow = request;
        overflowPostedAt.store(w);
        overflowState.store(READY);
    }

    /** Consumer: takes every waiting request and gives the newest; false when none waited. */
    bool takeNewest(WavetableLoadRequest& out) {
        bool taken = false;
        uint32_t r = readCounter.load();
        uint32_t w = writeCounter.load();
        while (r != w) {
            out = slots[r % Slots];
            readCounter.fetch_add(1);
            taken = true;
            r = readCounter.load();
            w = writeCounter.load();
        }
        uint8_t expected = READY;
        if (overflowState.compare_exchange_strong(expected, READING)) {
            // Posted while the ring was full: newer than every slot below the counter it saw.
            if (overflowPostedAt.load() >= r) {
                out = overflow;
                taken = true;
            }
            overflowState.store(EMPTY);
        }
        return taken;
    }

    uint32_t readCount() const { return readCounter.load(); }
    uint32_t writeCount() const { return writeCounter.load(); }

  private:
    enum : uint8_t { EMPTY, WRITING, READY, READING };
    std::array<WavetableLoadRequest, Slots> slots;
    std::atomic<uint32_t> readCounter{0};
    std::atomic<uint32_t> writeCounter{0};
    WavetableLoadRequest overflow;
    std::atomic<uint32_t> overflowPostedAt{0};
    std::atomic<uint8_t> overflowState{EMPTY};
};

}  // namespace vlk::brevoqz_rack::vco
