#pragma once

#include <rack.hpp>

#include <cstdint>
#include <string>

// A gated, clock-syncable modulation LFO: five wave faders mixed into one wave, shaped by a
// delay / rise / release envelope while the gate is high, plus an offset.
struct ZolvoLFO : rack::engine::Module {
    enum ParamId {
        DELAY_PARAM,
        RISE_PARAM,
        RELEASE_PARAM,
        SPEED_PARAM,
        AMPLITUDE_PARAM,
        OFFSET_PARAM,
        WAVE_PARAM,  // one per wave
        PARAMS_LEN = WAVE_PARAM + 5
    };
    enum InputId {
        GATE_INPUT,
        CLOCK_INPUT,
        DELAY_INPUT,
        RISE_INPUT,
        RELEASE_INPUT,
        SPEED_INPUT,
        AMPLITUDE_INPUT,
        OFFSET_INPUT,
        WAVE_INPUT,  // one per wave
        INPUTS_LEN = WAVE_INPUT + 5
    };
    enum OutputId { LFO_OUTPUT, OUTPUTS_LEN };
    enum LightId { WAVE_LIGHT, LFO_LIGHT = WAVE_LIGHT + 5, LIGHTS_LEN };

    enum Stage : int { IDLE, DELAY, RUNNING, RELEASE };

    static constexpr int WAVES = 5;
    static constexpr int RATIO_COUNT = 7;
    static const float RATIOS[RATIO_COUNT];
    static const char* const RATIO_LABELS[RATIO_COUNT];
    static const char* const WAVE_NAMES[WAVES];

    // Shows the free rate in Hz, or the clock ratio while a clock is patched (and then snaps the
    // knob to the seven ratio steps).
    struct SpeedQuantity : rack::engine::ParamQuantity {
        void setValue(float value) override;
        float getDisplayValue() override;
        void setDisplayValue(float hz) override;
        std::string getDisplayValueString() override;
        std::string getUnit() override;
        bool clocked();
        int ratioIndex();
    };
    // Shows the peak swing in volts at full envelope.
    struct AmplitudeQuantity : rack::engine::ParamQuantity {
        float getDisplayValue() override;
        void setDisplayValue(float volts) override;
    };

    rack::dsp::SchmittTrigger gateTrigger;
    rack::dsp::SchmittTrigger clockTrigger;
    int stage = IDLE;
    float delayTimer = 0.f;    // seconds spent in the delay stage
    float level = 0.f;         // envelope, 0-1
    float phase = 0.f;         // 0 <= phase < 1
    float clockPeriod = 0.5f;  // seconds, last measured
    // The amplitude control as last seen (NaN: never) and its volts on the knob's curve.
    float amplitudeControl = NAN;
    float amplitudeCurve = 0.f;
    // The free rate's last exponent and its power of two, taken again only when the exponent moves.
    float rateExponent = NAN;
    float rateFactor = 1.f;
    float timeSinceClock = 0.f;
    bool clockSeen = false;    // an edge was seen since the clock was patched
    int clockEdgeCounter = 0;  // modulo the ratio divisor
    // The mix of the last sample whose phase stood still, with the bits of the five weights and,
    // last, of the phase it came from.
    bool heldValid = false;
    uint32_t heldKey[WAVES + 1] = {};
    float heldMix = 0.f;

    ZolvoLFO();
    void process(const ProcessArgs& args) override;
    void onReset() override;

    // Free rate exponent (log2 Hz) of a Speed knob value, without CV.
    static float speedExponent(float knob);
    // Peak volts of an Amplitude knob value.
    static float amplitudeVolts(float knob);

  private:
    float freeRate();
    float clockedRate(float dt);
    float riseTime();
    float delayTime();
    float releaseTime();
    void delayStep(float dt, bool clocked);
    void riseStep(float dt);
    void releaseStep(float dt);
    float mixWaves();
    // The mix of a sample whose phase did not move: the one held from before while the weights
    // stay the same.
    float heldMixWaves();
};
