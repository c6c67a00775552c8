#pragma once

#include "SharedWord.hpp"
#include "notes/NoteSet.hpp"

#include <rack.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

// A quantizer whose allowed notes change from step to step. Each of the N steps holds twelve note
// switches; a clock walks through the steps (or a CV picks one) and the incoming pitch is quantized
// to the nearest note enabled in the active step, continuously or on sample-and-hold gate edges.
template <int N>
struct QuantizerSequencer : rack::engine::Module {
    static constexpr int STEPS = N;
    static constexpr int LENGTH_PARAM = N * lintmoor::PITCH_CLASSES;
    static constexpr int PARAMS_LEN = LENGTH_PARAM + 1;
    enum InputId { CLOCK_INPUT, RESET_INPUT, CV_INPUT, HOLD_INPUT, SCALE_INPUT, LENGTH_INPUT, INPUTS_LEN };
    enum OutputId { CV_OUTPUT, OUTPUTS_LEN };
    static constexpr int LIGHTS_LEN = N;
    static constexpr int MAX_CHANNELS = 16;

    // Trigger thresholds of every gate and clock input of this module, volts.
    static constexpr float TRIGGER_LOW = 0.1f;
    static constexpr float TRIGGER_HIGH = 1.0f;

    static constexpr int32_t kHalfBits = std::bit_cast<int32_t>(0.5f);
    static constexpr int32_t kInfinityBits = std::bit_cast<int32_t>(std::numeric_limits<float>::infinity());

    static constexpr int noteParam(int step, int pitchClass) {
        return step * lintmoor::PITCH_CLASSES + pitchClass;
    }

    rack::dsp::SchmittTrigger clockTrigger;
    rack::dsp::SchmittTrigger resetTrigger;
    rack::dsp::SchmittTrigger holdTriggers[MAX_CHANNELS];
    float held[MAX_CHANNELS] = {};
    // Current step; -1 means before the first step (after creation or a reset).
    int step = -1;
    // The step the lights show; -1 before the first sample writes them.
    int litStep = -1;
    // The bits of channel 0's output whose pitch class displayNote shows; none before the first sample.
    uint32_t displayedHeldBits = 0xffffffffu;

    // Written here every sample and read by the panel's overlay while the module runs.
    SharedWord<int> displayStep = 0;
    SharedWord<int> displayNote = -1;  // pitch class of channel 0's output
    SharedWord<int> displayLength = N;

    QuantizerSequencer() {
        config(PARAMS_LEN, INPUTS_LEN, OUTPUTS_LEN, LIGHTS_LEN);
        for (int s = 0; s < N; ++s) {
            for (int k = 0; k < lintmoor::PITCH_CLASSES; ++k) {
                configSwitch(noteParam(s, k), 0.f, 1.f, lintmoor::DEFAULT_SCALE[k] ? 1.f : 0.f,
                             "Step " + std::to_string(s + 1) + " " + lintmoor::NOTE_NAMES[k], {"Off", "On"});
            }
        }
        auto* length = configParam(LENGTH_PARAM, 1.f, float(N), float(N),
                                   "Length (the most the CV can reach, when patched)", " steps");
        length->snapEnabled = true;

        configInput(CLOCK_INPUT, "Clock (advance to next step)");
        configInput(RESET_INPUT, "Reset (next clock goes to step 1)");
        configInput(CV_INPUT, "CV to quantize (1V/oct)");
        configInput(HOLD_INPUT, "Sample & hold gate");
        configInput(SCALE_INPUT, "Scale select (0-10V across the length; overrides the clock)");
        configInput(LENGTH_INPUT, "Length CV (0-10V = 1 step up to the LENGTH knob)");
        configOutput(CV_OUTPUT, "Quantized CV (1V/oct)");
        configBypass(CV_INPUT, CV_OUTPUT);
    }

    // lintmoor::stepMask of the step's twelve switches, read straight from the knobs. A switch is on
    // above 0.5: as signed integers the bits of the floats above 0.5 up to infinity are those
    // above 0.5's bits and at most infinity's (negative floats, -0 and NaN are not on), which the
    // integer unit compares without a float compare and a flags transfer each.
    lintmoor::NoteMask maskOfStep(int s) const {
        unsigned mask = 0;
        // Unrolled here and for the lights below: atomic knob loads and light stores keep the
        // compiler from unrolling these loops by itself, and their counting cost as much as the
        // copies.
#pragma GCC unroll 12
        for (int k = 0; k < lintmoor::PITCH_CLASSES; ++k) {
            const auto bits = std::bit_cast<int32_t>(params[noteParam(s, k)].getValue());
            mask |= unsigned(bits > kHalfBits && bits <= kInfinityBits) << k;
        }
        return lintmoor::NoteMask(mask);
    }

    int effectiveLength() const {
        const int knob = rack::math::clamp(int(params[LENGTH_PARAM].getValue()), 1, N);
        if (inputs[LENGTH_INPUT].getChannels() == 0) return knob;
        const float v = inputs[LENGTH_INPUT].getVoltage(0);
        // Clamped as a float first so that any voltage converts to int safely.
        return int(rack::math::clamp(std::floor(v / 10.f * float(knob)) + 1.f, 1.f, float(knob)));
    }

    void process(const ProcessArgs& args) override {
        (void)args;
        if (resetTrigger.process(inputs[RESET_INPUT].getVoltage(0), TRIGGER_LOW, TRIGGER_HIGH)) step = -1;

        const int length = effectiveLength();

        if (clockTrigger.process(inputs[CLOCK_INPUT].getVoltage(0), TRIGGER_LOW, TRIGGER_HIGH)) ++step;
        // Checked every sample, so shortening the length returns to step 1 without waiting.
        if (step >= length) step = 0;
        if (inputs[SCALE_INPUT].getChannels() > 0) {
            const float v = inputs[SCALE_INPUT].getVoltage(0);
            step = int(rack::math::clamp(std::floor(v / 10.f * float(length)), 0.f, float(length - 1)));
        }

        const int active = std::max(step, 0);
        const lintmoor::NoteMask mask = maskOfStep(active);

        const int channels = std::max(inputs[CV_INPUT].getChannels(), 1);
        const bool holding = inputs[HOLD_INPUT].getChannels() > 0;
        for (int c = 0; c < channels; ++c) {
            const float in = inputs[CV_INPUT].getVoltage(c);
            if (!holding) {
                held[c] = lintmoor::quantize(in, mask);
            } else if (holdTriggers[c].process(inputs[HOLD_INPUT].getPolyVoltage(c), TRIGGER_LOW,
                                               TRIGGER_HIGH)) {
                held[c] = lintmoor::quantize(in, mask);
            }
            outputs[CV_OUTPUT].setVoltage(held[c], c);
        }
        outputs[CV_OUTPUT].setChannels(channels);

        displayStep = active;
        displayLength = length;
        // The note's pitch class takes a rounding and a remainder, library calls on the device:
        // worked out again only when channel 0's output moves.
        const auto heldBits = std::bit_cast<uint32_t>(held[0]);
        if (heldBits != displayedHeldBits) {
            displayedHeldBits = heldBits;
            displayNote = pitchClassOf(held[0]);
        }

        // The step lights change only with the step: written then, not every sample.
        if (active != litStep) {
            litStep = active;
#pragma GCC unroll 16
            for (int k = 0; k < N; ++k) lights[k].setBrightness(k == active ? 1.f : 0.f);
        }
    }

    json_t* dataToJson() override {
        json_t* root = json_object();
        json_object_set_new(root, "step", json_integer(step));
        return root;
    }

    void dataFromJson(json_t* root) override {
        json_t* stepJ = json_object_get(root, "step");
        if (!stepJ) return;
        const json_int_t value = json_is_integer(stepJ) ? json_integer_value(stepJ) : 0;
        step = value < 0 ? -1 : int(std::min<json_int_t>(value, N - 1));
    }

    void onReset() override {
        step = -1;
        for (float& v : held) v = 0.f;
    }

  private:
    static int pitchClassOf(float volts) {
        const float semitone = std::round(volts * 12.f);
        if (!std::isfinite(semitone)) return -1;
        float pitchClass = std::fmod(semitone, 12.f);
        if (pitchClass < 0.f) pitchClass += 12.f;
        return int(pitchClass) % 12;
    }
};
