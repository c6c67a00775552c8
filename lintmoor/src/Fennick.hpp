#pragma once

#include <rack.hpp>

// Polyphonic gain stage, -24 dB to +24 dB; the applied gain follows the knob through a 5 ms
// one-pole slew so that knob moves do not click.
struct Fennick : rack::engine::Module {
    enum ParamId { GAIN_PARAM, PARAMS_LEN };
    enum InputId { SIGNAL_INPUT, INPUTS_LEN };
    enum OutputId { SIGNAL_OUTPUT, OUTPUTS_LEN };

    static constexpr float SLEW_TIME = 0.005f;  // seconds

    float appliedGain = 1.f;  // linear

    Fennick();
    void process(const ProcessArgs& args) override;
    void onReset() override;
};
