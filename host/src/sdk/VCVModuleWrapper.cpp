#include <DevaZazivi/VCVModuleWrapper.hpp>

#include <rack/engine/Module.hpp>

// Every VCVModuleWrapper is the base of a rack::engine::Module, so the operations below reach the
// module's own arrays through that derived type.
namespace {

rack::engine::Module& moduleOf(VCVModuleWrapper* wrapper) {
    return *static_cast<rack::engine::Module*>(wrapper);
}
const rack::engine::Module& moduleOf(const VCVModuleWrapper* wrapper) {
    return *static_cast<const rack::engine::Module*>(wrapper);
}

template <typename Vector>
bool inRange(const Vector& v, int i) {
    return i >= 0 && i < int(v.size());
}

void setPatched(rack::engine::Port& port, bool patched) {
    if (patched) {
        if (port.channels == 0) port.channels = 1;
    } else {
        port.channels = 0;
    }
}

}  // namespace

void VCVModuleWrapper::update() {
    moduleOf(this).process(hostArgs_);
    ++hostArgs_.frame;
}

void VCVModuleWrapper::set_samplerate(float sampleRate) {
    if (!(sampleRate > 0.f)) return;
    hostArgs_.sampleRate = sampleRate;
    hostArgs_.sampleTime = 1.f / sampleRate;
    rack::engine::Module::SampleRateChangeEvent e;
    e.sampleRate = sampleRate;
    e.sampleTime = hostArgs_.sampleTime;
    moduleOf(this).onSampleRateChange(e);
}

void VCVModuleWrapper::set_param(int paramId, float value) {
    auto& m = moduleOf(this);
    if (inRange(m.params, paramId)) m.params[paramId].setValue(value);
}

void VCVModuleWrapper::set_input(int inputId, float value) {
    auto& m = moduleOf(this);
    if (!inRange(m.inputs, inputId)) return;
    setPatched(m.inputs[inputId], true);
    m.inputs[inputId].setVoltage(value);
}

float VCVModuleWrapper::get_output(int outputId) const {
    const auto& m = moduleOf(this);
    // The voltage the module wrote, whether or not a cable is marked on the output.
    return inRange(m.outputs, outputId) ? m.outputs[outputId].voltages[0] : 0.f;
}

float VCVModuleWrapper::get_led_brightness(int ledId) const {
    const auto& m = moduleOf(this);
    return inRange(m.lights, ledId) ? m.lights[ledId].getBrightness() : 0.f;
}

float VCVModuleWrapper::get_param(int paramId) const {
    const auto& m = moduleOf(this);
    return inRange(m.params, paramId) ? m.params[paramId].getValue() : 0.f;
}

void VCVModuleWrapper::mark_all_inputs_unpatched() {
    for (auto& input : moduleOf(this).inputs) setPatched(input, false);
}

void VCVModuleWrapper::mark_input_unpatched(int inputId) {
    auto& m = moduleOf(this);
    if (inRange(m.inputs, inputId)) setPatched(m.inputs[inputId], false);
}

void VCVModuleWrapper::mark_input_patched(int inputId) {
    auto& m = moduleOf(this);
    if (inRange(m.inputs, inputId)) setPatched(m.inputs[inputId], true);
}

void VCVModuleWrapper::mark_all_outputs_unpatched() {
    for (auto& output : moduleOf(this).outputs) setPatched(output, false);
}

void VCVModuleWrapper::mark_output_unpatched(int outputId) {
    auto& m = moduleOf(this);
    if (inRange(m.outputs, outputId)) setPatched(m.outputs[outputId], false);
}

void VCVModuleWrapper::mark_output_patched(int outputId) {
    auto& m = moduleOf(this);
    if (inRange(m.outputs, outputId)) setPatched(m.outputs[outputId], true);
}
