#pragma once
// Ulvane: a mono Euclidean rhythm generator. Each clock edge plays the next step of a rhythm of
// Length steps with Hits spread as evenly as possible, rotated by Shift, optionally reversed or
// inverted. The module, then its panel with the circular rhythm display.
#include <rack.hpp>

#include <array>
#include <atomic>
#include <cstdint>

#include "SpindrelPanel.hpp"
#include "SpindrelRhythm.hpp"

struct Kalvern_Spindrel_Ulvane : rack::engine::Module, SpindrelKnobInputs {
    enum ParamId {
        LENGTH_PARAM,
        HITS_PARAM,
        SHIFT_PARAM,
        LENGTH_CV_PARAM,
        HITS_CV_PARAM,
        SHIFT_CV_PARAM,
        REVERSE_PARAM,
        INVERT_PARAM,
        UNUSED_PARAM,
        SYNC_PARAM,
        NUM_PARAMS
    };
    enum InputId {
        CLOCK_INPUT,
        SYNC_INPUT,
        LENGTH_CV_INPUT,
        HITS_CV_INPUT,
        SHIFT_CV_INPUT,
        REVERSE_CV_INPUT,
        INVERT_CV_INPUT,
        RANDOM_CV_INPUT,
        NUM_INPUTS
    };
    enum OutputId { BEAT_OUTPUT, EOC_OUTPUT, NUM_OUTPUTS };

    // Bits of the randomization mask, in the order a randomize draws them.
    enum RandomizeBit : uint8_t {
        RANDOMIZE_LENGTH,
        RANDOMIZE_LENGTH_CV,
        RANDOMIZE_HITS,
        RANDOMIZE_HITS_CV,
        RANDOMIZE_SHIFT,
        RANDOMIZE_SHIFT_CV,
        RANDOMIZE_REVERSE,
        RANDOMIZE_INVERT,
    };
    static constexpr uint32_t kDefaultRandomizationMask = 255;

    struct DisplayData {
        unsigned length = 0;
        unsigned hits = 0;
        unsigned shift = 0;
        unsigned position = 0;
        bool reverse = false;
        bool invert = false;
        bool operator==(const DisplayData&) const = default;
    };

    rack::dsp::SchmittTrigger clockTrigger;
    rack::dsp::SchmittTrigger syncTrigger;
    rack::dsp::SchmittTrigger syncButtonTrigger;
    rack::dsp::SchmittTrigger reverseTrigger;
    rack::dsp::SchmittTrigger invertTrigger;
    rack::dsp::SchmittTrigger randomTrigger;

    // The modes and the mask are written by the panel's menu and read by the audio thread; each
    // is one atomic word.
    BeatMode beatMode;
    BeatGenerator beatGenerator;
    EOCMode eocMode;
    EOCGenerator eocGenerator;
    SpindrelRandomizeMask randomizationMask{kDefaultRandomizationMask};
    // Forward play: the step to play next; reverse play: the step played last. The audio thread
    // writes it and the display reads it, each word on its own.
    std::atomic<uint32_t> position{0};
    // As played on the last sample, for the display.
    std::atomic<bool> playedReverse{false};
    std::atomic<bool> playedInvert{false};
    // The Length, Hits and Shift CV inputs as read on the last sample. The engine writes ports with
    // plain stores, so the knobs' readouts and the display read these instead of the ports.
    std::array<std::atomic<float>, 3> knobCV{};
    SpindrelWidgetData widgetData;

    Kalvern_Spindrel_Ulvane();

    void process(const ProcessArgs& args) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;
    void onReset(const ResetEvent& e) override;
    // Replaces the host's per-parameter randomize with the masked one.
    void onRandomize(const RandomizeEvent& e) override;

    float readLengthCV() override;
    float readHitsCV() override;
    float readShiftCV() override;
    unsigned readLength() override;
    unsigned readHits(unsigned length) override;

    DisplayData getDisplayData();
    // The module's data, or the preview rhythm for the panel shown without a module.
    static DisplayData getDisplayData(Kalvern_Spindrel_Ulvane* module);

  private:
    void randomizeMasked();
    void clockStep(bool reverse, bool invert);
    float param(int id) const { return params[id].getValue(); }
    float cv(int id) const { return inputs[id].getVoltage(0); }
    void publishKnobCV();
    float knobCVVolts(int index) const { return knobCV[index].load(std::memory_order_relaxed); }
};

// Draws the rhythm as a ring of beads with the current step, the shift and the direction.
struct UlvaneRhythmDisplayUnbuffered : rack::widget::Widget {
    Kalvern_Spindrel_Ulvane::DisplayData data{};

    void draw(const DrawArgs& args) override;
};

struct UlvaneRhythmDisplay : SpindrelDisplay {
    // Null without a module, and once the module is gone.
    Kalvern_Spindrel_Ulvane* module = nullptr;
    UlvaneRhythmDisplayUnbuffered* unbuffered = nullptr;

    UlvaneRhythmDisplay(Kalvern_Spindrel_Ulvane* module, rack::math::Vec position, rack::math::Vec size);
    void step() override;
};

struct Kalvern_Spindrel_UlvaneWidget : SpindrelWidget {
    static const SpindrelSkinnedPanelConfig g_config;

    UlvaneRhythmDisplay* display = nullptr;

    explicit Kalvern_Spindrel_UlvaneWidget(Kalvern_Spindrel_Ulvane* module);
    void appendModuleContextMenu(rack::ui::Menu* menu) override;

  protected:
    void onModuleGone() override;

  private:
    Kalvern_Spindrel_Ulvane* ulvane_ = nullptr;
};
