#pragma once

#include "SharedWord.hpp"
#include "tarnwail/DcBlocker.hpp"
#include "tarnwail/PhaseStep.hpp"
#include "tarnwail/PulseVoice.hpp"
#include "tarnwail/Wave4Voice.hpp"

#include <rack.hpp>

#include <cmath>
#include <cstdint>

// Four-channel chip-style oscillator: three band-limited pulse channels and one triangle / noise /
// sine channel, each with a gate (normalled from the channels below it) and an optional recorded
// step sequence. The plain model picks waves and records sequences with four buttons; the knobs
// model picks waves with knobs and has no sequencer.
struct Tarnwail : rack::engine::Module {
    static constexpr int CHANNELS = 4;
    static constexpr int PULSE_CHANNELS = 3;
    static constexpr int MAX_STEPS = 8;

    enum ParamId {
        FREQUENCY_PARAM,
        LEVEL_PARAM = FREQUENCY_PARAM + CHANNELS,
        WAVE_PARAM = LEVEL_PARAM + CHANNELS,
        SYNC_PARAM = WAVE_PARAM + CHANNELS,
        RING2_PARAM,
        RING3_PARAM,
        PARAMS_LEN
    };
    enum InputId {
        GATE_INPUT,
        PITCH_INPUT = GATE_INPUT + CHANNELS,
        FM_INPUT = PITCH_INPUT + CHANNELS,
        INPUTS_LEN = FM_INPUT + CHANNELS
    };
    enum OutputId { CHANNEL_OUTPUT, MIX_OUTPUT = CHANNEL_OUTPUT + CHANNELS, OUTPUTS_LEN };
    enum LightId { CHANNEL_LIGHT, LIGHTS_LEN = CHANNEL_LIGHT + CHANNELS };

    enum UiMode : uint8_t { MODE_NORMAL, MODE_SETTINGS, MODE_RECORDING };

    // Gate thresholds, volts.
    static constexpr float GATE_LOW = 0.5f;
    static constexpr float GATE_HIGH = 0.7f;
    static constexpr float LONG_PRESS = 1.f;  // seconds
    static constexpr float BLINK_RATE = 4.f;  // Hz

    // Saved state. The panel's display reads the shared words while the module runs, and its menu
    // writes single settings into them; the step values belong to the audio thread alone.
    SharedWord<int> waves[CHANNELS] = {};
    SharedWord<bool> quantizeOn[CHANNELS] = {};
    SharedWord<bool> sequencerOn[CHANNELS] = {};
    float sequence[CHANNELS][MAX_STEPS] = {};  // volts, relative to the first recorded step
    SharedWord<int> sequenceLength[CHANNELS] = {};

    lintmoor::PulseVoice pulseVoices[PULSE_CHANNELS];
    lintmoor::Wave4Voice wave4Voice;
    lintmoor::PhaseStepMemo phaseSteps[CHANNELS];
    // The rate the memos' steps were computed at.
    float stepRate = 0.f;
    float stepTime = 0.f;

    rack::dsp::SchmittTrigger gateTriggers[CHANNELS];
    // Written by the audio thread only; the display reads it.
    SharedWord<int> sequencePosition[CHANNELS] = {};
    bool buttonHeld[CHANNELS] = {};
    bool anyButtonHeld = false;  // whether any of buttonHeld is set
    float holdTime[CHANNELS] = {};
    bool holdHandled[CHANNELS] = {};
    // The interface mode and recording, written by the audio thread and shown by the display.
    SharedWord<uint8_t> uiMode = MODE_NORMAL;
    SharedWord<int> settingsChannel = 0;
    SharedWord<int> recordCount = 0;
    float recorded[MAX_STEPS] = {};
    float blinkPhase = 0.f;
    int lightCounter = 0;
    int lightDivider = 32;

    lintmoor::DcBlocker dcBlockers[CHANNELS];
    bool knobs;
    // The knobs model's wave knobs as last read (NaN before the first sample) and the waves they give.
    float waveKnobs[CHANNELS] = {NAN, NAN, NAN, NAN};
    int knobWaves[CHANNELS] = {};

    explicit Tarnwail(bool knobs = false);
    ~Tarnwail() override;

    void process(const ProcessArgs& args) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;
    void onReset() override;
    void onSampleRateChange(const SampleRateChangeEvent& e) override;

    // Called by the panel's menu while the module runs. Each writes one shared word; the position
    // the change restarts is left to the audio thread, which moves it on its next sample.
    void setSequencer(int channel, bool on);
    void clearSequence(int channel);

  private:
    // What one channel's gate and sequencer give for the current sample.
    struct ChannelDrive {
        bool gate = false;
        float offset = 0.f;  // volts
        bool playing = false;
        bool hasGateSource = false;  // read only while playing
    };

    void readWaveKnobs();
    bool anyWaveButtonDown() const;
    void processButtons(float dt);
    void shortPress(int button);
    void recordStep(int button);
    float knobAndInputPitch(int channel, const rack::engine::Input* pitchSource) const;
    // Every channel's gate and pitch sources at once, in one pass over the inputs.
    // Each is the input itself, or null when the channel has none.
    void findSources(const rack::engine::Input** gates, const rack::engine::Input** pitches) const;
    // Fills `drive` in place: a small struct returned by value cost a store-forwarding stall per
    // channel and sample.
    void driveChannel(int channel, const rack::engine::Input* gateSource, int recordingChannel,
                      ChannelDrive& drive);
    void driveGateOnly(int channel, const rack::engine::Input* gateSource, ChannelDrive& drive);
    float channelPitch(int c, const rack::engine::Input* source, float offset, bool quantize,
                       float* pwmVolts);
    // The lights of the current sample, set every lightDivider samples.
    void updateLights(const ChannelDrive* drives);
    void setDcBlockerRates(float sampleRate);

    // Raised by the panel, lowered by the audio thread when it has moved the channel's sequence back
    // to its first step. A request raised again before that is the same request.
    SharedWord<bool> restartRequested[CHANNELS] = {};
};

struct TarnwailKnobs : Tarnwail {
    TarnwailKnobs();
    ~TarnwailKnobs() override;
};
