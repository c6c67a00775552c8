#pragma once
// Multane: four Euclidean rhythms, one per channel of the polyphonic clock, each with its own
// length, hits, shift, variation, reverse and invert. One set of knobs edits the active channel
// and always shows its stored values. The module, then its panel with the four rhythms drawn as
// concentric rings.
#include <rack.hpp>

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>

#include "MultaneUndo.hpp"
#include "SpindrelPanel.hpp"
#include "SpindrelRhythm.hpp"

struct Kalvern_Spindrel_Multane : rack::engine::Module, SpindrelUndoSource, SpindrelKnobInputs {
    enum ParamId {
        CHANNEL_PARAM,
        LENGTH_PARAM,
        HITS_PARAM,
        SHIFT_PARAM,
        VARIATION_PARAM,
        REVERSE_PARAM,
        INVERT_PARAM,
        RANDOMIZE_PARAM,
        SYNC_PARAM,
        NUM_PARAMS
    };
    enum InputId {
        CLOCK_INPUT,
        SYNC_INPUT,
        LENGTH_CV_INPUT,
        HITS_CV_INPUT,
        SHIFT_CV_INPUT,
        VARIATION_CV_INPUT,
        REVERSE_CV_INPUT,
        INVERT_CV_INPUT,
        RANDOM_CV_INPUT,
        NUM_INPUTS
    };
    enum OutputId { BEAT_OUTPUT, EOC_OUTPUT, NUM_OUTPUTS };

    static constexpr int kChannels = 4;
    // Bits of the randomization mask, in the order a randomize draws them.
    enum RandomizeBit : uint8_t {
        RANDOMIZE_LENGTH,
        RANDOMIZE_HITS,
        RANDOMIZE_SHIFT,
        RANDOMIZE_VARIATION,
        RANDOMIZE_REVERSE,
        RANDOMIZE_INVERT,
    };
    static constexpr uint32_t kDefaultRandomizationMask = 63;
    static constexpr float kRandomRepeatDelay = 0.5f;
    static constexpr float kRandomRepeatPeriod = 0.05f;

    // The integers a channel plays at this moment (knob plus CV, mapped).
    struct Played {
        unsigned length;
        unsigned hits;
        unsigned shift;
        unsigned variation;
    };

    struct Channel {
        uint32_t position = 0;
        uint8_t id = 0;
        rack::dsp::SchmittTrigger clockTrigger;
        rack::dsp::SchmittTrigger syncTrigger;
        rack::dsp::SchmittTrigger reverseTrigger;
        rack::dsp::SchmittTrigger invertTrigger;
        rack::dsp::SchmittTrigger randomTrigger;
        BeatGenerator beatGenerator;
        EOCGenerator eocGenerator;
        // Knob units; the knobs hold these while the channel is active.
        float length = 32.f;
        float hits = 0.5f;
        float shift = 0.f;
        float variation = 0.f;
        bool reverse = false;
        bool invert = false;
        bool playedReverse = false;
        bool playedInvert = false;
        Kalvern_Spindrel_Multane* module = nullptr;

        void process(const ProcessArgs& args);
        static bool isOnBeat(unsigned length, unsigned hits, unsigned shift, unsigned variation,
                             unsigned step, bool invert);
        void onRandomize(unsigned mask);
        void onRandomizeWithHistory(unsigned mask);
        json_t* dataToJson() const;
        MultaneChannelValues values() const;
        void setValues(const MultaneChannelValues& v);
    };

    struct DisplayChannel {
        uint32_t length = 0;
        uint32_t hits = 0;
        uint32_t shift = 0;
        uint32_t variation = 0;
        bool invert = false;
        uint32_t position = 0;
        bool operator==(const DisplayChannel&) const = default;
    };
    struct DisplayData {
        uint8_t activeChannel = 0;
        uint8_t channelCount = 0;
        std::array<DisplayChannel, kChannels> channels{};
        bool operator==(const DisplayData&) const = default;
    };
    // What the panel shows without a module.
    static const DisplayData examples;

    // Written by process, read by the panel and by saving.
    std::atomic<uint8_t> activeChannelId{0};
    // 4 after construction and reset, so that the first sample loads the knobs from the active
    // channel.
    uint8_t lastSyncedChannelId = kChannels;
    std::array<Channel, kChannels> channels;
    Channel* activeChannel = &channels[0];

    uint8_t randomButtonState = rack::dsp::SchmittTrigger::UNKNOWN;
    float randomRepeatCountdown = 0.f;
    rack::dsp::SchmittTrigger syncButtonTrigger;

    SpindrelWidgetData widgetData;
    MultaneUndoRing undoRing;
    // Undo and redo values waiting for the audio thread, one slot per channel.
    std::array<MultaneChannelMailbox, kChannels> restoreMailboxes;

    // The modes, the mask and the first-channel options are written by the panel's menu and read
    // by the audio thread; each is one atomic word, independent of the others.
    BeatMode beatMode;
    EOCMode eocMode;
    SpindrelRandomizeMask randomizationMask{kDefaultRandomizationMask};
    // Per input id: a mono cable reaches only channel 0 (menu "Mono Input Behavior").
    std::array<std::atomic<bool>, NUM_INPUTS> firstChannelOnly{};

    // What the panel shows, published by process: the engine writes ports and the channels with
    // plain stores, so the display and the knobs' readouts read only these words (one at a time; a
    // display frame may mix two neighbouring samples). Published on the sample where the channel
    // count, the active channel or its knobs change, and every kPublishFrames samples (about 190
    // times a second, faster than a panel draws) for what the CVs, the clock, a randomize and a
    // restore move.
    struct ShownChannel {
        std::atomic<uint32_t> length{0};
        std::atomic<uint32_t> hits{0};
        std::atomic<uint32_t> shift{0};
        std::atomic<uint32_t> variation{0};
        std::atomic<uint32_t> position{0};
        std::atomic<bool> invert{false};
    };
    std::array<ShownChannel, kChannels> shownChannels;
    std::atomic<uint8_t> shownChannelCount{0};
    // The active channel's Length, Hits, Shift and Variation CV voltages.
    std::array<std::atomic<float>, 4> shownActiveCV{};
    static constexpr int kPublishFrames = 256;

    Kalvern_Spindrel_Multane();

    void process(const ProcessArgs& args) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;
    void onReset(const ResetEvent& e) override;
    // Randomizes all four channels under the mask instead of the host's per-parameter randomize.
    void onRandomize(const RandomizeEvent& e) override;

    void flushUndoHistory() override;

    float readLengthCV() override;
    float readHitsCV() override;
    float readShiftCV() override;
    unsigned readLength() override;
    unsigned readHits(unsigned length) override;
    float readVariationCV();

    void syncParamsToActiveChannel();
    // Interface thread: asks the audio thread to restore a channel's values (undo, redo).
    void requestChannelRestore(uint8_t channelId, const MultaneChannelValues& values);

    // The voltage channel c reads from an input: a mono cable reaches every channel unless its
    // first-channel-only option is on, then only channel 0 (the others read lanes the cable does
    // not carry).
    float laneVoltage(int inputId, int c) const {
        const rack::engine::Input& input = inputs[inputId];
        if (isFirstChannelOnly(inputId)) return input.isConnected() ? input.getVoltage(c) : 0.f;
        return input.getPolyVoltage(c);
    }
    bool isFirstChannelOnly(int inputId) const {
        return firstChannelOnly[inputId].load(std::memory_order_relaxed);
    }
    void setFirstChannelOnly(int inputId, bool on) {
        firstChannelOnly[inputId].store(on, std::memory_order_relaxed);
    }
    Played played(const Channel& channel) const;

    DisplayData getDisplayData() const;
    static DisplayData getDisplayData(const Kalvern_Spindrel_Multane* module);

  private:
    void processRandomButton(float sampleTime);
    void publishDisplay(int channelCount);
    void publishActiveChannel();
    void publishChannel(const Channel& channel);
    void applyRestores();

    // The active channel's knobs as the last publish read them, as bits: process copies the knobs
    // into that channel every sample, and a change publishes at once. Compared bit for bit, the
    // differences gathered by xor and or: no float compare and no branch.
    struct PublishedChannel {
        uint32_t length = 0;
        uint32_t hits = 0;
        uint32_t shift = 0;
        uint32_t variation = 0;
        uint32_t invert = 0;
    };
    static PublishedChannel publishedOf(const Channel& channel) {
        return {std::bit_cast<uint32_t>(channel.length), std::bit_cast<uint32_t>(channel.hits),
                std::bit_cast<uint32_t>(channel.shift), std::bit_cast<uint32_t>(channel.variation),
                uint32_t{channel.invert}};
    }
    static uint32_t differingBits(const PublishedChannel& a, const PublishedChannel& b) {
        return (a.length ^ b.length) | (a.hits ^ b.hits) | (a.shift ^ b.shift) | (a.variation ^ b.variation) |
               (a.invert ^ b.invert);
    }
    PublishedChannel publishedActive_{};
    // The Channel knob's bits and the channel they round to; at first a NaN's, which rounds to 0.
    uint32_t channelKnobBits_ = 0xffffffffu;
    uint8_t knobChannel_ = 0;
    int publishedChannelCount_ = -1;  // none yet: the first sample publishes
    int publishedActiveId_ = -1;
    int framesToPublish_ = 0;
};

// The Variation knob's quantity: shows and takes the played variation counted from 1 (the most
// even rhythm), over the number of variations of the active channel's played row.
struct MultaneVariationQuantity : SpindrelPlayedQuantity {
    unsigned readPlayed(float knobValue) override;
    float readKnobValue(unsigned played) override;
    // "3 / 7".
    std::string formatPlayed(unsigned played) override;

  private:
    unsigned rowCount();
    float variationCV();
};

// Multane's panel: the controls on the themed panel base and a display of the four rhythms as
// concentric rings.
struct MultaneRhythmDisplayConfig {
    NVGcolor activeColor;
};

struct MultaneRhythmDisplayUnbuffered : rack::widget::Widget {
    Kalvern_Spindrel_Multane::DisplayData data{};
    NVGcolor activeColor = nvgRGB(192, 0, 57);

    void draw(const DrawArgs& args) override;
};

struct MultaneRhythmDisplay : SpindrelDisplay, SpindrelSkinned {
    // Null in the module browser, and once the module is gone.
    Kalvern_Spindrel_Multane* module = nullptr;
    MultaneRhythmDisplayConfig config;
    MultaneRhythmDisplayUnbuffered* unbuffered = nullptr;

    MultaneRhythmDisplay(Kalvern_Spindrel_Multane* module, const MultaneRhythmDisplayConfig& config,
                         rack::math::Vec position, rack::math::Vec size);
    ~MultaneRhythmDisplay() override = default;
    void step() override;
    // The display looks the same in both themes.
    void loadTheme(SpindrelTheme) override {}
};

struct Kalvern_Spindrel_MultaneWidget : SpindrelWidget {
    static const SpindrelSkinnedPanelConfig g_config;

    MultaneRhythmDisplay* display = nullptr;

    explicit Kalvern_Spindrel_MultaneWidget(Kalvern_Spindrel_Multane* module);
    void appendModuleContextMenu(rack::ui::Menu* menu) override;

  protected:
    void onModuleGone() override;

  private:
    Kalvern_Spindrel_Multane* multane_ = nullptr;
};
