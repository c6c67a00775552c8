#pragma once

#include <rack.hpp>

// Turns a wave into a double pulse: pulse 1 while the input lies below a level set by Width, pulse 2
// (with its own, possibly negative, amplitude) while it lies in a window of the same width whose
// edge Distance sets. Edges are placed with sub-sample accuracy by averaging over each sample.
struct Glimsy : rack::engine::Module {
    enum ParamId {
        WIDTH_PARAM,
        WIDTH_CV_PARAM,
        DISTANCE_PARAM,
        DISTANCE_CV_PARAM,
        AMPLITUDE_PARAM,
        AMPLITUDE_CV_PARAM,
        PARAMS_LEN
    };
    enum InputId { IN_INPUT, WIDTH_INPUT, DISTANCE_INPUT, AMPLITUDE_INPUT, INPUTS_LEN };
    enum OutputId { OUT_OUTPUT, OUTPUTS_LEN };
    enum LightId { PULSE1_LIGHT, PULSE2_LIGHT, LIGHTS_LEN };

    static constexpr int MAX_CHANNELS = 16;

    // Conditioned input of the previous sample, per channel.
    float previous[MAX_CHANNELS] = {};
    // Pulse 2's amplitude control as last seen per channel (NaN: never) and its saturated value.
    float amplitudeControl[MAX_CHANNELS];
    float saturatedAmplitude[MAX_CHANNELS] = {};

    Glimsy();
    void process(const ProcessArgs& args) override;
    void onReset() override;

    // Share of the last sample interval during which the line from p to x lies above t.
    static float fractionAbove(float p, float x, float t);
};
