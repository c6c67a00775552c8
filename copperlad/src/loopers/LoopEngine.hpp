#pragma once
// The stereo RAM looper of the native loopers: a first pass of free length, overdubs in four write
// modes, and up to four playheads each playing its own window of the loop.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

/** A value the audio thread writes for the display thread to read: a relaxed atomic, so each read
 * is whole. The values of one snapshot may come from different samples; they only steer the
 * picture, and the sample data is ordered by the published change counter instead. */
template <class T>
class Shown {
  public:
    Shown(T v = T{}) : v_(v) {}
    Shown(const Shown& o) : v_(o.load()) {}
    Shown& operator=(const Shown& o) {
        v_.store(o.load(), std::memory_order_relaxed);
        return *this;
    }
    Shown& operator=(T v) {
        v_.store(v, std::memory_order_relaxed);
        return *this;
    }
    operator T() const { return load(); }
    T load() const { return v_.load(std::memory_order_relaxed); }

  private:
    std::atomic<T> v_;
};

/** Sample access shared with the display thread, which reads the buffers while the audio thread
 * writes them: relaxed atomic loads and stores, plain moves on the targets, so a sample is read
 * whole. What the display may rely on is ordered by the published change counter. */
inline void storeSample(float& slot, float value) {
    std::atomic_ref<float>(slot).store(value, std::memory_order_relaxed);
}
inline float loadSample(const float& slot) {
    return std::atomic_ref<float>(const_cast<float&>(slot)).load(std::memory_order_relaxed);
}

class LoopEngine {
  public:
    enum class WriteMode : int32_t { Add = 0, Replace = 1, Layer = 2, Decay = 3 };
    enum class ResetResult { Ok, TooLong, OutOfMemory };

    struct PlayHead {
        double phase = 0.0;  // read position, frames
        float speed = 1.f;   // frames per sample; negative plays backwards
        float level = 1.f;
        float position = 0.5f;  // window centre, 0..1 of the loop
        float size = 1.f;       // window length, 0..1 of the loop
        bool oneShot = false;
        bool running = true;
        float jitter = 0.f;
        float jitterOffset = 0.f;  // position offset of the current pass
        float jitterNext = 0.f;    // already drawn for the next pass
        float fadeGain = 1.f;      // one-shot fade-in
        float smoothedLevel = 1.f;
        bool gridExclude = false;
    };

    struct HeadOut {
        float left = 0.f, right = 0.f;
    };

    struct DisplaySnapshot {
        uint32_t loopLength;
        uint32_t writePos;
        bool recording;
        int32_t grid;
        std::array<float, 4> headPos, headStart, headEnd;
        std::array<bool, 4> headRunning;
    };

    static constexpr int kMaxHeads = 4;
    static constexpr uint32_t kMaxFrames = 0x1FFFFFFF;

    int32_t numHeads = 1;
    std::vector<float> bufferL, bufferR;
    std::atomic<uint32_t> publishedCounter{0};

    /** Allocates both buffers for `seconds` at `sampleRate` and empties the loop. On failure the
     * engine is left as it was. */
    ResetResult reset(float sampleRate, float seconds);
    void setSampleRate(float sampleRate);
    void updateRateScalars(float sampleRate);

    void toggleRecord(bool keepOverdubbing);
    void changeWriteMode(WriteMode mode);
    void clear();
    void setGrid(int n) {
        if (n <= 1) n = 0;
        if (n != grid_) grid_ = shownGrid_ = n;
    }
    void setOverdubAllowed(bool allowed) { overdubAllowed_ = allowed; }
    void setCrossfade(bool on) { crossfadeOn_ = on; }

    // The settings a module gives every sample: inline, as most of them only store a value.
    void setSpeed(int i, float speed) {
        if (validHead(i)) heads_[i].speed = speed;
    }
    void setPosition(int i, float position) {
        if (validHead(i)) heads_[i].position = clamp01(position);
    }
    void setSize(int i, float size) {
        if (validHead(i)) heads_[i].size = clamp01(size);
    }
    void setLevel(int i, float level) {
        if (validHead(i)) heads_[i].level = clamp01(level);
    }
    void setGridExclude(int i, bool exclude) {
        if (validHead(i)) heads_[i].gridExclude = exclude;
    }
    void setJitter(int i, float amount) {
        if (!validHead(i)) return;
        PlayHead& h = heads_[i];
        if (!(amount > 0.f)) {
            h.jitter = 0.f;
            h.jitterNext = 0.f;
            return;
        }
        const float j = std::min(amount, 1.f);
        if (h.jitter == 0.f) {
            h.jitter = j;
            h.jitterNext = j * draw();
        } else {
            h.jitter = j;
            if (std::fabs(h.jitterNext) > j / 2.f) h.jitterNext = std::copysign(j / 2.f, h.jitterNext);
        }
    }
    void setOneShot(int i, bool oneShot) {
        if (!validHead(i) || heads_[i].oneShot == oneShot) return;
        heads_[i].oneShot = oneShot;
        heads_[i].running = !oneShot;
        shownHeadRunning_[i] = !oneShot;
    }
    void restartHead(int head);
    void jumpHead(int i, float fraction) {
        if (validHead(i) && loopLength_ != 0) jumpTo(heads_[i], fraction);
    }
    void triggerOneShot(int head);

    void process(float inL, float inR, std::array<HeadOut, kMaxHeads>& outs);

    DisplaySnapshot displaySnapshot() const;
    /** Read and cleared by the module: a rate change could not reallocate. */
    bool takeAllocationFailed() {
        bool failed = allocationFailed_;
        allocationFailed_ = false;
        return failed;
    }

    bool recording() const { return recording_; }
    uint32_t loopLength() const { return loopLength_; }
    uint32_t capacityFrames() const { return capacityFrames_; }
    uint32_t writePos() const { return writePos_; }
    WriteMode writeMode() const { return writeMode_; }
    int32_t grid() const { return grid_; }
    float recordGain() const { return recordGain_; }
    bool stopPending() const { return stopPending_; }
    float sampleRate() const { return sampleRate_; }
    const PlayHead& head(int i) const { return heads_[i]; }

    /** The window of a head for an offset, computed afresh: start and length in frames. */
    void windowBoundsUncached(const PlayHead& h, float offset, double& start, double& length) const;

  private:
    struct WindowCacheEntry {
        float size = 0.f, position = 0.f, offset = 0.f;
        int32_t grid = 0;
        bool gridExclude = false;
        uint32_t loopLength = 0xFFFFFFFFu;
        double start = 0.0, length = 0.0;
    };

    static float clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
    bool validHead(int i) const { return i >= 0 && i < numHeads && i < kMaxHeads; }
    void jumpTo(PlayHead& h, float fraction);
    void publish();
    float draw();
    void startOverdub();
    double edgeLength(const PlayHead& h, double length) const;
    void windowBoundsCached(const PlayHead& h, int index, int slot, float offset, double& start,
                            double& length);
    [[gnu::noinline]] void refreshWindow(WindowCacheEntry& e, const PlayHead& h, float offset) const;
    float readInterpolated(const PlayHead& h, const std::vector<float>& buffer, double start,
                           double length) const;
    float readLinear(const std::vector<float>& buffer, double q) const;
    void readHead(const PlayHead& h, int index, double start, double length, double xf, float& left,
                  float& right);
    void advanceHead(PlayHead& h, int index, double start, double length, double xf, bool displayTick);
    void restartPhase(PlayHead& h);
    void showStopped(const PlayHead& h, int index);

    std::array<std::array<WindowCacheEntry, 2>, kMaxHeads> windowCache_{};
    uint32_t capacityFrames_ = 0;
    uint32_t writePos_ = 0;
    uint32_t loopLength_ = 0;
    float invLoopLength_ = 0.f;
    bool recording_ = false;
    bool overdubAllowed_ = true;
    bool crossfadeOn_ = true;
    int32_t grid_ = 0;
    WriteMode writeMode_ = WriteMode::Add;
    float decayStateL_ = 0.f, decayStateR_ = 0.f;
    float decayCoef_ = 0.f;
    float recordGain_ = 1.f;
    float recordGainStep_ = 0.f;
    bool stopPending_ = false;
    uint32_t crossfadeFrames_ = 0;
    float fadeStep_ = 1.f;
    float levelCoef_ = 1.f;
    double minWindowFrames_ = 1.0;
    float sampleRate_ = 48000.f;
    float maxSeconds_ = 0.f;
    uint32_t rngState_ = 0x9E3779B9u;
    std::array<PlayHead, kMaxHeads> heads_{};
    Shown<uint32_t> shownLoopLength_{0};
    Shown<uint32_t> shownWritePos_{0};
    Shown<bool> shownRecording_{false};
    Shown<int32_t> shownGrid_{0};
    uint32_t changeCounter_ = 0;
    uint32_t recordTick_ = 0;
    uint32_t sampleTick_ = 0;
    std::array<Shown<float>, kMaxHeads> shownHeadPos_{}, shownHeadStart_{}, shownHeadEnd_{1.f, 1.f, 1.f, 1.f};
    std::array<Shown<bool>, kMaxHeads> shownHeadRunning_{true, true, true, true};
    bool allocationFailed_ = false;
};
