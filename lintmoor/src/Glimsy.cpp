#include "Glimsy.hpp"

#include <algorithm>
#include <cmath>

namespace {
// Every intermediate value is held within the swing of the circuit this models.
constexpr float RAIL = 10.5f;

float rail(float x) {
    return rack::math::clamp(x, -RAIL, RAIL);
}
}  // namespace

Glimsy::Glimsy() {
    config(PARAMS_LEN, INPUTS_LEN, OUTPUTS_LEN, LIGHTS_LEN);
    configParam(WIDTH_PARAM, 0.f, 1.f, 0.4f, "Width (both pulses)", "%", 0.f, 100.f);
    configParam(WIDTH_CV_PARAM, 0.f, 1.f, 0.f, "Width CV amount", "%", 0.f, 100.f);
    configParam(DISTANCE_PARAM, 0.f, 1.f, 0.6f, "Distance (pulse 2 from pulse 1)", "%", 0.f, 100.f);
    configParam(DISTANCE_CV_PARAM, 0.f, 1.f, 0.f, "Distance CV amount", "%", 0.f, 100.f);
    configParam(AMPLITUDE_PARAM, -1.f, 1.f, 0.5f, "Pulse 2 amplitude", "%", 0.f, 100.f);
    configParam(AMPLITUDE_CV_PARAM, 0.f, 1.f, 0.f, "Amplitude CV amount", "%", 0.f, 100.f);
    configInput(IN_INPUT, "In", "Wave to animate: saw, triangle or sine, +/-5 V");
    configInput(WIDTH_INPUT, "Width CV", "+5 V = full knob turn");
    configInput(DISTANCE_INPUT, "Distance CV", "+5 V = full knob turn");
    configInput(AMPLITUDE_INPUT, "Amplitude CV", "About +6 V = full knob turn");
    configOutput(OUT_OUTPUT, "Out", "Double pulse");
    configLight(PULSE1_LIGHT, "Pulse 1");
    configLight(PULSE2_LIGHT, "Pulse 2");
}

float Glimsy::fractionAbove(float p, float x, float t) {
    const bool wasAbove = p > t;
    const bool isAbove = x > t;
    // A crossing implies p != x, so neither division can be by zero.
    if (wasAbove != isAbove) return isAbove ? (x - t) / (x - p) : (p - t) / (p - x);
    return wasAbove ? 1.f : 0.f;
}

void Glimsy::process(const ProcessArgs& args) {
    int channels = 1;
    for (int i = 0; i < INPUTS_LEN; ++i) channels = std::max(channels, inputs[i].getChannels());

    const float width = params[WIDTH_PARAM].getValue();
    const float widthAmount = params[WIDTH_CV_PARAM].getValue();
    const float distance = params[DISTANCE_PARAM].getValue();
    const float distanceAmount = params[DISTANCE_CV_PARAM].getValue();
    const float amplitude = params[AMPLITUDE_PARAM].getValue();
    const float amplitudeAmount = params[AMPLITUDE_CV_PARAM].getValue();

    float pulse1 = 0.f;
    float pulse2 = 0.f;
    for (int c = 0; c < channels; ++c) {
        const float x = rail(-0.47f * (inputs[IN_INPUT].getPolyVoltage(c) + 5.f));
        const float t1 =
            rail(-0.454545f * (5.f * width + widthAmount * inputs[WIDTH_INPUT].getPolyVoltage(c)));
        const float t2 =
            rail(-0.454545f * (5.f * distance + distanceAmount * inputs[DISTANCE_INPUT].getPolyVoltage(c)));
        const float t3 = rail(t2 + t1);
        const float p = previous[c];

        const float f1 = fractionAbove(p, x, t1);
        const float f2 = t3 < t2 ? fractionAbove(p, x, t3) - fractionAbove(p, x, t2) : 0.f;
        const float t4 = std::max(t1, t3);
        const float f3 = t4 < t2 ? fractionAbove(p, x, t4) - fractionAbove(p, x, t2) : 0.f;

        const float m = rail(1.4666667f * (6.068151f * amplitude +
                                           amplitudeAmount * inputs[AMPLITUDE_INPUT].getPolyVoltage(c)));
        const float m2 = rail(std::tanh(m * 0.00452488707f / 0.0517f) * 0.000342592597f * 47000.f);
        const float g = 0.833333313f * m2;
        const float h = rail(g + 15.3f) - RAIL;

        outputs[OUT_OUTPUT].setVoltage(0.5f * (RAIL * f1 + g * f2 + (h - g) * f3), c);
        previous[c] = x;
        if (c == 0) {
            pulse1 = f1;
            pulse2 = f2;
        }
    }
    outputs[OUT_OUTPUT].setChannels(channels);

    lights[PULSE1_LIGHT].setBrightnessSmooth(pulse1, args.sampleTime, 30.f);
    lights[PULSE2_LIGHT].setBrightnessSmooth(pulse2, args.sampleTime, 30.f);
}

void Glimsy::onReset() {
    for (float& p : previous) p = 0.f;
}
