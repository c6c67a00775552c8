#include "loopers/LooperCore.hpp"

#include "common/TableIndex.hpp"
#include "loopers/LoopWaveformRenderer.hpp"
#include "plugin.hpp"

#include <DevaZazivi/Gui.hpp>
#include <DevaZazivi/PixelFormat.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

namespace DevaZazivi {

namespace {

constexpr int kDisplayId = 1;

uint32_t pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return packARGB(r, g, b, a);
}

bool high(bool patched, float v) {
    return patched && v > 1.f;
}

int nearest(float v) {
    return static_cast<int>(std::round(v));
}

}  // namespace

std::string looperMemoryMessage(const char* name, uint32_t frames, float sampleRate) {
    const auto tenths = sampleRate > 0.f ? static_cast<uint32_t>(frames * 10.0 / sampleRate) : 0u;
    return std::string(name) + ": not enough memory at this sample rate. Max loop time now " +
           std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " sec";
}

float looperSoftClip(float x) {
    const float a = std::fabs(x);
    if (a <= 1.6f) return 5.f * x;
    float y = 11.7f;
    if (a <= 3.8199997f) {
        const float u = (5.f * a - 8.f) * 0.27027029f;
        y = 8.f + 3.6999998f * u * (27.f + u * u) / (27.f + 9.f * u * u);
    }
    return x < 0.f ? -y : y;
}

template <typename Info>
LooperCore<Info>::LooperCore() {
    if (engine_.reset(48000.f, 60.f) != LoopEngine::ResetResult::Ok) throw std::bad_alloc();
    engine_.numHeads = ids_.numHeads;
}

template <typename Info>
LooperCore<Info>::~LooperCore() = default;

template <typename Info>
void LooperCore<Info>::readSettings() {
    Settings& s = settings_;
    s.crossfade = nearest(this->param(ids_.crossfade)) == 0;
    const int mode = copperlad::tableIndex(std::round(this->param(ids_.overdub) * 4.f), 4);
    s.overdubAllowed = mode < 4;
    if (s.overdubAllowed) {
        static constexpr LoopEngine::WriteMode kModes[4] = {
            LoopEngine::WriteMode::Layer, LoopEngine::WriteMode::Decay, LoopEngine::WriteMode::Add,
            LoopEngine::WriteMode::Replace};
        s.writeMode = kModes[std::max(mode, 0)];
    }
    static constexpr int kGrids[6] = {0, 4, 8, 16, 32, 64};
    const float grid = this->param(ids_.grid) * 5.f + 0.5f;
    s.grid = grid >= 0.f && grid < 6.f ? kGrids[copperlad::tableIndex(grid, 5)] : 0;
    s.recordButton = this->param(ids_.record) > 0.5f;
    s.recordJackToggles = nearest(this->param(ids_.recordJack)) == 0;
    s.keepOverdubbing = nearest(this->param(ids_.whenEnds)) == 1;
    s.clearButton = this->param(ids_.clear) > 0.5f;
    s.dryWet = this->param(ids_.dryWet);
    for (int h = 0; h < ids_.numHeads; ++h) {
        const LooperHeadIds& id = ids_.heads[h];
        HeadSettings& hs = s.heads[h];
        float k = (this->param(id.speed) - 0.5f) * 4.f;
        if (std::fabs(k - 1.f) <= 0.05f) k = 1.f;
        if (std::fabs(k + 1.f) <= 0.05f) k = -1.f;
        hs.speed = k;
        hs.voct = nearest(this->param(id.speedVoct)) == 1;
        hs.position = this->param(id.position);
        hs.size = this->param(id.size);
        hs.level = this->param(id.level);
        hs.jitter = this->param(id.jitter);
        hs.gridExclude = nearest(this->param(id.gridExclude)) == 1;
        hs.oneShot = nearest(this->param(id.trigMode)) == 1;
        hs.pan = (this->param(id.pan) - 0.5f) * 2.f;
    }
}

template <typename Info>
inline float LooperCore<Info>::speedOf(int h, float k, float cv, bool voct) {
    if (!voct) return std::clamp(k + 0.4f * cv, -2.f, 2.f);
    // The power is worth computing only when the knob or the CV moved.
    if (k != edges_.speedKnob[h] || cv != edges_.speedCv[h]) {
        edges_.speedKnob[h] = k;
        edges_.speedCv[h] = cv;
        edges_.speed[h] = std::clamp(k * std::exp2(std::clamp(cv, -5.f, 5.f)), -16.f, 16.f);
    }
    return edges_.speed[h];
}

// Inline, as each of these runs once a sample from update alone.
template <typename Info>
inline void LooperCore<Info>::handleRecord() {
    const Settings& s = settings_;
    const bool button = s.recordButton;
    const bool jack = high(this->inputPatched(ids_.recordTrigger), this->input(ids_.recordTrigger));
    if (!edges_.recordJackKnown) {
        edges_.recordJack = jack;
        edges_.recordJackKnown = true;
    }
    const bool buttonEdge = button && !edges_.recordButton;
    const bool jackRise = jack && !edges_.recordJack;
    const bool jackFall = !jack && edges_.recordJack;
    edges_.recordButton = button;
    edges_.recordJack = jack;
    bool action;
    if (s.recordJackToggles)
        action = buttonEdge || jackRise;
    else
        action = buttonEdge || (jackRise && !engine_.recording()) || (jackFall && engine_.recording());
    if (action) engine_.toggleRecord(s.keepOverdubbing);

    const bool clearButton = s.clearButton;
    const bool clearJack = high(this->inputPatched(ids_.clearTrigger), this->input(ids_.clearTrigger));
    if ((clearButton && !edges_.clearButton) || (clearJack && !edges_.clearJack)) engine_.clear();
    edges_.clearButton = clearButton;
    edges_.clearJack = clearJack;
}

template <typename Info>
template <int h>
inline void LooperCore<Info>::handleHead() {
    constexpr const LooperHeadIds& id = ids_.heads[h];
    const HeadSettings& hs = settings_.heads[h];
    auto cvOf = [&](int input) { return input >= 0 && this->inputPatched(input) ? this->input(input) : 0.f; };
    // Not clamped here: the engine's setters hold each of these to [0, 1] the same way, NaN and -0
    // included, and a second clamp would cost its compares every sample.
    auto withCv = [&](float v, int input) {
        if (input >= 0 && this->inputPatched(input)) v += 0.1f * this->input(input);
        return v;
    };
    engine_.setSpeed(h, speedOf(h, hs.speed, cvOf(id.speedCv), hs.voct));
    engine_.setPosition(h, withCv(hs.position, id.positionCv));
    engine_.setSize(h, withCv(hs.size, id.sizeCv));
    if (id.level >= 0) engine_.setLevel(h, withCv(hs.level, id.levelCv));
    engine_.setJitter(h, withCv(hs.jitter, id.jitterCv));
    if (id.gridExclude >= 0) engine_.setGridExclude(h, hs.gridExclude);
    const bool oneShot = hs.oneShot;
    engine_.setOneShot(h, oneShot);

    const bool trig = high(this->inputPatched(id.trig), this->input(id.trig));
    if (trig && !edges_.trig[h]) {
        if (oneShot)
            engine_.triggerOneShot(h);
        else
            engine_.restartHead(h);
    }
    edges_.trig[h] = trig;

    if (this->inputPatched(id.jump)) {
        const float v = this->input(id.jump);
        if (std::fabs(v - edges_.lastJump[h]) > 0.05f) {
            engine_.jumpHead(h, v < 0.f ? 0.f : (v > 10.f ? 1.f : v * 0.1f));
            edges_.lastJump[h] = v;
        }
    } else if (std::fabs(edges_.lastJump[h]) > 0.05f) {
        engine_.jumpHead(h, 0.f);
        edges_.lastJump[h] = 0.f;
    }

    if (id.pan >= 0) {
        float p = hs.pan;
        if (this->inputPatched(id.panCv)) p += 0.2f * this->input(id.panCv);
        pan_[h] += coefficient_ * (std::clamp(p, -1.f, 1.f) - pan_[h]);
    }
}

template <typename Info>
void LooperCore<Info>::update() {
    if (this->is_bypassed()) {
        for (unsigned o = 0; o < SmartCoreProcessor<Info>::NumOutputs; ++o)
            this->setOutput(static_cast<int>(o), 0.f);
        this->setOutput(0, this->inputPatched(0) ? this->input(0) : 0.f);
        this->setOutput(1, this->inputPatched(1) ? this->input(1) : 0.f);
        return;
    }
    if (paramsMoved_) {
        paramsMoved_ = false;
        readSettings();
    }
    const Settings& s = settings_;
    engine_.setCrossfade(s.crossfade);
    engine_.setOverdubAllowed(s.overdubAllowed);
    if (s.overdubAllowed && s.writeMode != engine_.writeMode()) engine_.changeWriteMode(s.writeMode);
    engine_.setGrid(s.grid);
    handleRecord();
    [this]<int... H>(std::integer_sequence<int, H...>) {
        (handleHead<H>(), ...);
    }
    (std::make_integer_sequence<int, ids_.numHeads>{});

    const bool patchedL = this->inputPatched(ids_.inL), patchedR = this->inputPatched(ids_.inR);
    float l = patchedL ? 0.2f * this->input(ids_.inL) : 0.f;
    float r = patchedR ? 0.2f * this->input(ids_.inR) : 0.f;
    if (patchedL != patchedR) l = r = patchedL ? l : r;

    engine_.process(l, r, outs_);

    // During the first pass the recording itself is heard.
    const bool firstPass = engine_.loopLength() == 0 && engine_.recording();
    float wetL = l, wetR = r;
    if (!firstPass) wetL = wetR = 0.f;
    // Head by head in order, each with its outputs' places fixed.
    auto mixHead = [&]<int h>() {
        constexpr const LooperHeadIds& id = ids_.heads[h];
        if (id.outL >= 0) {
            this->setOutput(id.outL, looperSoftClip(outs_[h].left));
            this->setOutput(id.outR, looperSoftClip(outs_[h].right));
        }
        if (firstPass) return;
        if (id.level >= 0) {
            const float level = engine_.head(h).smoothedLevel;
            wetL += outs_[h].left * (pan_[h] > 0.f ? 1.f - pan_[h] : 1.f) * level;
            wetR += outs_[h].right * (pan_[h] < 0.f ? 1.f + pan_[h] : 1.f) * level;
        } else {
            wetL += outs_[h].left;
            wetR += outs_[h].right;
        }
    };
    [&]<int... H>(std::integer_sequence<int, H...>) {
        (mixHead.template operator()<H>(), ...);
    }
    (std::make_integer_sequence<int, ids_.numHeads>{});

    float target = s.dryWet;
    if (this->inputPatched(ids_.dryWetCv)) target += 0.1f * this->input(ids_.dryWetCv);
    dryWet_ += coefficient_ * (std::clamp(target, 0.f, 1.f) - dryWet_);
    this->setOutput(ids_.mixL, looperSoftClip((1.f - dryWet_) * l + dryWet_ * wetL));
    this->setOutput(ids_.mixR, looperSoftClip((1.f - dryWet_) * r + dryWet_ * wetR));
    this->setLight(0, engine_.recording() ? 1.f : 0.f);
}

template <typename Info>
void LooperCore<Info>::set_samplerate(float sampleRate) {
    reallocating_.store(true);
    while (drawing_.load()) {
    }
    engine_.setSampleRate(sampleRate);
    reallocating_.store(false);
    if (engine_.takeAllocationFailed())
        Gui::notify_user(looperMemoryMessage(ids_.name, engine_.capacityFrames(), sampleRate), 3000);
    coefficient_ = 1.f - std::exp(-499.99997f / sampleRate);
}

template <typename Info>
void LooperCore<Info>::show_graphic_display(int displayId, std::span<uint32_t> pixels, unsigned width,
                                            lv_obj_t* screen) {
    (void)screen;
    if (displayId != kDisplayId) return;
    pixels_ = pixels.data();
    pixelCount_ = static_cast<uint32_t>(pixels.size());
    displayWidth_ = width;
    hadContent_ = true;
    lastCounter_ = 0xFFFFFFFFu;
}

template <typename Info>
void LooperCore<Info>::hide_graphic_display(int displayId) {
    if (displayId != kDisplayId) return;
    pixels_ = nullptr;
    pixelCount_ = 0;
    displayWidth_ = 0;
}

template <typename Info>
bool LooperCore<Info>::draw_graphic_display(int displayId) {
    if (displayId != kDisplayId || pixelCount_ == 0 || displayWidth_ == 0 || !pixels_) return false;
    drawing_.store(true);
    if (reallocating_.load()) {
        drawing_.store(false);
        return false;
    }
    const LoopEngine::DisplaySnapshot s = engine_.displaySnapshot();
    const bool content = s.loopLength != 0 || s.recording;
    if (!content && !hadContent_) {
        drawing_.store(false);
        return false;
    }
    hadContent_ = content;
    const int width = static_cast<int>(displayWidth_);
    const int height = static_cast<int>(pixelCount_ / displayWidth_);
    const int n = engine_.numHeads;
    int laneHeight = 0, lanesHeight = 0, waveHeight = 0;
    if (n > 0 && height > 0) {
        laneHeight = std::min(height / n, height < 24 ? 3 : height / 8);
        lanesHeight = laneHeight * n;
        waveHeight = height - lanesHeight;
    }
    const uint32_t counter = engine_.publishedCounter.load(std::memory_order_acquire);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (counter != lastCounter_ || displayWidth_ != lastWidth_ || waveHeight != lastWaveHeight_ ||
        s.grid != lastGrid_) {
        LoopWaveformRenderer::renderWaveform(pixels_, width, waveHeight, engine_, &pack);
        lastCounter_ = counter;
        lastWidth_ = displayWidth_;
        lastWaveHeight_ = waveHeight;
        lastGrid_ = s.grid;
    }
    LoopWaveformRenderer::renderLanes(pixels_ + static_cast<size_t>(waveHeight) * width, width, lanesHeight,
                                      laneHeight, engine_, &pack);
    drawing_.store(false);
    return true;
}

template class LooperCore<RindleInfo>;
template class LooperCore<SkivInfo>;

RindleCore::RindleCore() {}
SkivCore::SkivCore() {}

void register_rindle_modules() {
    register_module(
        "Copperlad", RindleInfo::slug, [] { return std::unique_ptr<CoreProcessor>(new RindleCore()); },
        ModuleInfoView::makeView<RindleInfo>(), RindleInfo::png_filename);
}

void register_skiv_modules() {
    register_module(
        "Copperlad", SkivInfo::slug, [] { return std::unique_ptr<CoreProcessor>(new SkivCore()); },
        ModuleInfoView::makeView<SkivInfo>(), SkivInfo::png_filename);
}

}  // namespace DevaZazivi
