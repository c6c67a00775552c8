#include "Fennick.hpp"
#include "FennickWidget.hpp"

#include <cmath>

Fennick::Fennick() {
    config(PARAMS_LEN, INPUTS_LEN, OUTPUTS_LEN, 0);
    configParam(GAIN_PARAM, -24.f, 24.f, 0.f, "Gain", " dB");
    configInput(SIGNAL_INPUT, "Signal");
    configOutput(SIGNAL_OUTPUT, "Signal");
    configBypass(SIGNAL_INPUT, SIGNAL_OUTPUT);
}

void Fennick::process(const ProcessArgs& args) {
    const float target = std::pow(10.f, params[GAIN_PARAM].getValue() / 20.f);
    const float k = args.sampleTime / SLEW_TIME;
    // Sample times of 5 ms or more would overshoot: jump straight to the target instead.
    if (k < 1.f)
        appliedGain += (target - appliedGain) * k;
    else
        appliedGain = target;

    const int channels = inputs[SIGNAL_INPUT].getChannels();
    for (int c = 0; c < channels; ++c)
        outputs[SIGNAL_OUTPUT].setVoltage(inputs[SIGNAL_INPUT].getVoltage(c) * appliedGain, c);
    if (channels == 0) outputs[SIGNAL_OUTPUT].setVoltage(0.f, 0);
    outputs[SIGNAL_OUTPUT].setChannels(channels);
}

void Fennick::onReset() {
    appliedGain = 1.f;
}

rack::plugin::Model* modelFennick = rack::createModel<Fennick, FennickWidget>("Fennick");
