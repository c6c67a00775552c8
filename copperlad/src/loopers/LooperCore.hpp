#pragma once
// The native loopers Rindle (four playheads) and Skiv (one): panel values and jacks turned into
// loop-engine calls, the heads mixed into outputs, and the waveform display.
#include "loopers/LoopEngine.hpp"
#include "loopers/LooperInfo.hpp"

#include <DevaZazivi/SmartCoreProcessor.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

namespace DevaZazivi {

/** Where one head's controls sit; -1 for controls a looper does not have. */
struct LooperHeadIds {
    int size, position, speed, jitter, pan, level;                          // params
    int sizeCv, positionCv, speedCv, jitterCv, panCv, levelCv, trig, jump;  // inputs
    int outL, outR;                                                         // outputs
    int trigMode, speedVoct, gridExclude;                                   // menu params
};

struct LooperIds {
    const char* name;
    int numHeads;
    int record, overdub, clear, grid, dryWet, recordJack, whenEnds, crossfade;  // params
    int inL, inR, recordTrigger, clearTrigger, dryWetCv;                        // inputs
    int mixL, mixR;                                                             // outputs
    std::array<LooperHeadIds, 4> heads;
};

/** What a looper tells the user when a rate change could not reallocate its buffers. */
std::string looperMemoryMessage(const char* name, uint32_t frames, float sampleRate);

/** Soft clip of an engine sample (1.0 = 5 V) into volts: linear to 8 V, at most 11.7 V. */
float looperSoftClip(float x);

/** The record-jack, clear and trigger edges and the per-head caches. */
struct LooperEdges {
    bool recordButton = false;
    bool recordJack = false;
    bool recordJackKnown = false;
    bool clearButton = false;
    bool clearJack = false;
    std::array<bool, 4> trig{};
    std::array<float, 4> lastJump{};
    std::array<float, 4> speedKnob{-1e9f, -1e9f, -1e9f, -1e9f};
    std::array<float, 4> speedCv{-1e9f, -1e9f, -1e9f, -1e9f};
    std::array<float, 4> speed{-1e9f, -1e9f, -1e9f, -1e9f};
};

template <typename Info>
class LooperCore : public SmartCoreProcessor<Info> {
  public:
    LooperCore(const LooperIds& ids);
    ~LooperCore() override;

    void update() override;
    void set_samplerate(float sampleRate) override;
    void show_graphic_display(int displayId, std::span<uint32_t> pixels, unsigned width,
                              lv_obj_t* screen) override;
    bool draw_graphic_display(int displayId) override;
    void hide_graphic_display(int displayId) override;

    const LoopEngine& engine() const { return engine_; }
    float dryWet() const { return dryWet_; }

  private:
    void handleRecord();
    void handleHead(int h);
    float speedOf(int h, float knob, float cv, bool voct);

    const LooperIds& ids_;
    LoopEngine engine_;
    LooperEdges edges_;
    float dryWet_ = 1.f;
    std::array<float, 4> pan_{};
    float coefficient_ = 0.010362625f;
    std::array<LoopEngine::HeadOut, LoopEngine::kMaxHeads> outs_{};

    // Display, on the interface side.
    uint32_t* pixels_ = nullptr;
    uint32_t pixelCount_ = 0;
    uint32_t displayWidth_ = 0;
    bool hadContent_ = false;
    uint32_t lastCounter_ = 0xFFFFFFFFu;
    int32_t lastGrid_ = -1;
    uint32_t lastWidth_ = 0xFFFFFFFFu;
    int32_t lastWaveHeight_ = -1;
    // A rate change may replace the buffers the display reads: it waits for a draw in progress and
    // a draw that starts meanwhile gives up. Sequentially consistent on both sides, so at least
    // one of them sees the other's flag.
    std::atomic<bool> reallocating_{false};
    std::atomic<bool> drawing_{false};
};

class RindleCore : public LooperCore<RindleInfo> {
  public:
    RindleCore();
};

class SkivCore : public LooperCore<SkivInfo> {
  public:
    SkivCore();
};

extern const LooperIds kRindleIds;
extern const LooperIds kSkivIds;

}  // namespace DevaZazivi
