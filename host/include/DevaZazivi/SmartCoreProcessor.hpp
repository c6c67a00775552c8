#pragma once
// The base of a native module: CoreProcessor storage sized from the module's info record.
#include <DevaZazivi/CoreProcessor.hpp>
#include <DevaZazivi/ModuleElements.hpp>

#include <array>

namespace DevaZazivi {

// Counts and indices of an info record's elements.
template <typename Info>
struct CoreHelper {
    static constexpr ElementCount::Counts kCounts = ElementCount::totals(Info::Elements);
    static constexpr unsigned NumParams = kCounts.num_params;
    static constexpr unsigned NumInputs = kCounts.num_inputs;
    static constexpr unsigned NumOutputs = kCounts.num_outputs;
    static constexpr unsigned NumLights = kCounts.num_lights;
    static constexpr auto kIndices = ElementCount::indices(Info::Elements);
};

// Parameter values as the host sets them (normalised 0..1), inputs with their patched marks,
// outputs, output patched marks and lights. Ids outside the counts are ignored; reads give 0.
template <typename Info>
class SmartCoreProcessor : public CoreProcessor, public CoreHelper<Info> {
    using Helper = CoreHelper<Info>;

  public:
    void set_param(int id, float value) override {
        if (valid(id, Helper::NumParams)) params_[id] = value;
    }
    float get_param(int id) const override { return valid(id, Helper::NumParams) ? params_[id] : 0.f; }

    // Setting an input also marks it patched.
    void set_input(int id, float value) override {
        if (!valid(id, Helper::NumInputs)) return;
        inputs_[id] = value;
        inputPatched_[id] = true;
    }
    float get_output(int id) const override { return valid(id, Helper::NumOutputs) ? outputs_[id] : 0.f; }
    float get_led_brightness(int id) const override {
        return valid(id, Helper::NumLights) ? lights_[id] : 0.f;
    }

    void mark_all_inputs_unpatched() override { inputPatched_.fill(false); }
    // Unpatching keeps the last value.
    void mark_input_unpatched(int id) override {
        if (valid(id, Helper::NumInputs)) inputPatched_[id] = false;
    }
    // A newly patched input starts at 0 V.
    void mark_input_patched(int id) override {
        if (!valid(id, Helper::NumInputs) || inputPatched_[id]) return;
        inputs_[id] = 0.f;
        inputPatched_[id] = true;
    }
    void mark_all_outputs_unpatched() override { outputPatched_.fill(false); }
    void mark_output_unpatched(int id) override {
        if (valid(id, Helper::NumOutputs)) outputPatched_[id] = false;
    }
    void mark_output_patched(int id) override {
        if (valid(id, Helper::NumOutputs)) outputPatched_[id] = true;
    }

  protected:
    float param(int id) const { return get_param(id); }
    float input(int id) const { return valid(id, Helper::NumInputs) ? inputs_[id] : 0.f; }
    bool inputPatched(int id) const { return valid(id, Helper::NumInputs) && inputPatched_[id]; }
    bool outputPatched(int id) const { return valid(id, Helper::NumOutputs) && outputPatched_[id]; }
    void setOutput(int id, float value) {
        if (valid(id, Helper::NumOutputs)) outputs_[id] = value;
    }
    void setLight(int id, float value) {
        if (valid(id, Helper::NumLights)) lights_[id] = value;
    }

  private:
    static constexpr bool valid(int id, unsigned count) { return id >= 0 && unsigned(id) < count; }

    // One spare slot keeps the arrays legal for modules without an element of a kind.
    std::array<float, Helper::NumParams + 1> params_{};
    std::array<float, Helper::NumInputs + 1> inputs_{};
    std::array<bool, Helper::NumInputs + 1> inputPatched_{};
    std::array<float, Helper::NumOutputs + 1> outputs_{};
    std::array<bool, Helper::NumOutputs + 1> outputPatched_{};
    std::array<float, Helper::NumLights + 1> lights_{};
};

}  // namespace DevaZazivi
