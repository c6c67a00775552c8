#pragma once
// The audio-side half of the Ferrow display: after every engine block, while a Ferrow watches, it
// publishes a peak overview of the delay memory, grain start events, a snapshot of the grains or
// taps and, in delay mode, a long peak scope of the newest audio. The reader never makes the
// writer wait: the snapshot is a sequence lock, the events a ring with a published count, and the
// overview and scope single 16-bit entries with generation counters bumped on every reset.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace rivor {
class Processor;
class DelayController;
class DelayGranularPlayer;
}  // namespace rivor

namespace copperlad_rivor {

struct GrainStartEvent {
    uint32_t serial;
    int32_t slot;
    int32_t start;
    float rate;
    float length;
    float pan;
};

struct GrainLiveFrame {
    struct Grain {
        uint32_t serial;
        int32_t position;
        float level;
        uint32_t idle;  // 0 or 1
        float elapsed;
    };
    struct Tap {
        int32_t position;
        float gain;
        float control;
        uint32_t sliced;  // 0 or 1
        int32_t sliceEnd;
        int32_t sliceLength;
    };
    int32_t head;
    int32_t length;
    uint32_t frozen;   // 0 or 1
    uint32_t tapMode;  // 0 or 1
    Grain grains[32];
    Tap taps[8];
    float tapControl[2];
};

// A plain record held as relaxed atomic words, so a writer and a reader on two threads may touch
// it at once; the sequence counter or the event count around it says whether a copy is whole.
template <typename T>
class AtomicBlock {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);
    static constexpr size_t kWords = sizeof(T) / 4;
    std::atomic<uint32_t> words_[kWords];

  public:
    AtomicBlock() {
        for (auto& w : words_) w.store(0, std::memory_order_relaxed);
    }
    void Store(const T& value) {
        uint32_t w[kWords];
        std::memcpy(w, &value, sizeof(T));
        for (size_t i = 0; i < kWords; ++i) words_[i].store(w[i], std::memory_order_relaxed);
    }
    T Load() const {
        uint32_t w[kWords];
        for (size_t i = 0; i < kWords; ++i) w[i] = words_[i].load(std::memory_order_relaxed);
        T value;
        std::memcpy(&value, w, sizeof(T));
        return value;
    }
};

// Peak pair: low byte the minimum, high byte the maximum, each a signed byte of the sample x 127.
uint16_t PeakPair(float minimum, float maximum);
inline int8_t PeakLow(uint16_t pair) {
    return static_cast<int8_t>(pair & 0xFF);
}
inline int8_t PeakHigh(uint16_t pair) {
    return static_cast<int8_t>(pair >> 8);
}

struct GrainCaptureShared {
    static constexpr int kOverviewBins = 256;
    static constexpr int kEvents = 128;
    static constexpr uint32_t kScope = 8192;

    GrainCaptureShared();

    // True while an unbypassed Ferrow beside the module names it as its source.
    std::atomic<bool> enabled{false};
    std::atomic<uint16_t> overview[kOverviewBins];
    std::atomic<uint32_t> overviewGeneration{0};
    AtomicBlock<GrainStartEvent> events[kEvents];
    std::atomic<uint32_t> eventCount{0};
    AtomicBlock<GrainLiveFrame> frame;
    std::atomic<uint32_t> snapshotSeq{0};
    std::atomic<uint16_t> scope[kScope];
    std::atomic<uint32_t> scopeCount{0};
    std::atomic<uint32_t> scopeSpan{1};
    std::atomic<float> scopeRate{0.0f};
    std::atomic<uint32_t> scopeGeneration{0};
};

class GrainCapture {
  public:
    // The delay-mode view of the controller for one capture.
    struct TapSource {
        const void* output;  // rivor::DelayController::Output
        const rivor::DelayController* controller;
        int32_t step;  // engine frames per line frame
        float rate;    // line frames per second
    };

    GrainCaptureShared* shared = nullptr;
    bool primed = false;

    void AfterBlock(const rivor::Processor& processor, float engine_rate);

    template <typename Line>
    void Capture(const Line& line, const rivor::DelayGranularPlayer& player, bool is_mono,
                 const TapSource* taps);

  private:
    /** Starts over after a jump of the head, a change of line or the first capture (true then);
     * d is the number of frames written since the last capture. */
    bool Resync(int32_t h, int32_t L, const rivor::DelayGranularPlayer& player, bool is_mono, int32_t& d);
    void ResyncScope(bool reset, int32_t span, const TapSource* taps);
    template <typename Line>
    void CaptureLive(const Line& line, int32_t d, bool scoped);
    void AddScopeFrame(float lo, float hi);
    template <typename Line>
    void SweepOverview(const Line& line, int32_t h);
    template <typename Line>
    void BackfillScope(const Line& line);
    template <typename Line>
    void PublishTaps(const Line& line, int32_t h, const TapSource& taps);
    template <typename Line>
    void PublishGrains(const Line& line, const rivor::DelayGranularPlayer& player, int32_t h);

    bool mono_ = false;
    int32_t length_ = 0;
    int32_t lastHead_ = 0;
    int32_t liveBin_ = -1;
    int32_t sweepIndex_ = 0;
    int32_t sweepBase_ = 0;
    int64_t sweepPos_ = -1;
    float sweepMin_ = 0.0f, sweepMax_ = 0.0f;
    float liveMin_ = 0.0f, liveMax_ = 0.0f;
    uint32_t serials_[32] = {};
    bool scopePrimed_ = false;
    int32_t scopeSpan_ = 1;
    float scopeRate_ = 0.0f;
    uint32_t scopeCount_ = 0;
    int32_t scopeFill_ = 0;
    float scopeMin_ = 0.0f, scopeMax_ = 0.0f;
    int64_t scopeTotal_ = 0;
    int32_t scopeHead_ = 0;
    int32_t backfillIndex_ = 0;
    int32_t backfillPos_ = -1;
    float backfillMin_ = 0.0f, backfillMax_ = 0.0f;
};

}  // namespace copperlad_rivor
