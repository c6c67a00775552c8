#pragma once
// The host side of a Rack module: the CoreProcessor operations carried out on the module's own
// parameters, ports and lights. rack::engine::Module derives from it, so a Rack module is handed
// to the host (and to its background tasks) as a CoreProcessor.
#include <DevaZazivi/CoreProcessor.hpp>

#include <cstdint>

class VCVModuleWrapper : public CoreProcessor {
  public:
    struct ProcessArgs {
        float sampleRate = 0.f;
        float sampleTime = 0.f;
        int64_t frame = 0;
    };

    // One sample: calls the module's process with the rate last set and the running frame count.
    void update() override;
    // Stores the rate and sends the module its sample-rate change event.
    void set_samplerate(float sampleRate) override;
    void set_param(int paramId, float value) override;
    // Sets channel 0 of an input; an unpatched input becomes patched (one channel).
    void set_input(int inputId, float value) override;
    float get_output(int outputId) const override;
    float get_led_brightness(int ledId) const override;
    float get_param(int paramId) const override;
    void mark_all_inputs_unpatched() override;
    void mark_input_unpatched(int inputId) override;
    void mark_input_patched(int inputId) override;
    void mark_all_outputs_unpatched() override;
    void mark_output_unpatched(int outputId) override;
    void mark_output_patched(int outputId) override;

  protected:
    ProcessArgs hostArgs_{48000.f, 1.f / 48000.f, 0};
};
