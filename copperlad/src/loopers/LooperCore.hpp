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

constexpr LooperHeadIds rindleHead(int h) {
    return {5 + 6 * h, 6 + 6 * h, 7 + 6 * h, 8 + 6 * h, 9 + 6 * h,  10 + 6 * h, 5 + 8 * h,
            6 + 8 * h, 7 + 8 * h, 8 + 8 * h, 9 + 8 * h, 10 + 8 * h, 11 + 8 * h, 12 + 8 * h,
            2 + 2 * h, 3 + 2 * h, 32 + h,    36 + h,    40 + h};
}

// Known when the module is compiled, so that its reads of controls and jacks are fixed offsets.
inline constexpr LooperIds kRindleIds = {
    "Rindle", 4, 0, 1, 2, 3, 4, 29, 30,
    31,       0, 1, 2, 3, 4, 0, 1,  {rindleHead(0), rindleHead(1), rindleHead(2), rindleHead(3)}};
inline constexpr LooperIds kSkivIds = {
    "Skiv", 1,  5,  7,  6, 8,
    4,      9,  10, 11, 0, 1,
    9,      10, 8,  0,  1, {LooperHeadIds{0, 1, 2, 3, -1, -1, 2, 3, 4, 5, -1, -1, 6, 7, -1, -1, 12, 13, -1}}};

template <typename Info>
inline constexpr const LooperIds* kLooperIdsOf = nullptr;
template <>
inline constexpr const LooperIds* kLooperIdsOf<RindleInfo> = &kRindleIds;
template <>
inline constexpr const LooperIds* kLooperIdsOf<SkivInfo> = &kSkivIds;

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
    LooperCore();
    ~LooperCore() override;

    void update() override;
    // A parameter that moved is read again before the next sample: the host hands over only those
    // that moved, so the settings they give need not be worked out every sample.
    void set_param(int id, float value) override {
        SmartCoreProcessor<Info>::set_param(id, value);
        paramsMoved_ = true;
    }
    void set_samplerate(float sampleRate) override;
    void show_graphic_display(int displayId, std::span<uint32_t> pixels, unsigned width,
                              lv_obj_t* screen) override;
    bool draw_graphic_display(int displayId) override;
    void hide_graphic_display(int displayId) override;

    const LoopEngine& engine() const { return engine_; }
    float dryWet() const { return dryWet_; }

  private:
    /** What a head's knobs and menu settings give, before its jacks are added. */
    struct HeadSettings {
        float speed = 0.f;  // the knob's speed, snapped to +-1
        float position = 0.f, size = 0.f, level = 0.f, jitter = 0.f;
        float pan = 0.f;  // -1..1 before its CV
        bool voct = false, oneShot = false, gridExclude = false;
    };
    /** What the module's own knobs, buttons and menu settings give. */
    struct Settings {
        bool crossfade = true;
        bool overdubAllowed = true;
        LoopEngine::WriteMode writeMode = LoopEngine::WriteMode::Layer;
        int grid = 0;
        bool recordButton = false, recordJackToggles = true, keepOverdubbing = false;
        bool clearButton = false;
        float dryWet = 0.f;
        std::array<HeadSettings, 4> heads{};
    };

    void readSettings();
    void handleRecord();
    template <int H>
    void handleHead();
    float speedOf(int h, float k, float cv, bool voct);

    static constexpr const LooperIds& ids_ = *kLooperIdsOf<Info>;
    Settings settings_;
    bool paramsMoved_ = true;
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

}  // namespace DevaZazivi
