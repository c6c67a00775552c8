#include "ModuleHarness.hpp"

namespace zazivi::runner {

ModuleHarness::ModuleHarness(rack::plugin::Model& model, float sampleRate) {
    engine_.setSampleRate(sampleRate);
    // The host's interface side (window, events, scene) stays; engine and history are the module's.
    previous_ = rack::contextGet();
    context_ = *previous_;
    context_.engine = &engine_;
    context_.history = &history_;
    rack::contextSet(&context_);
    try {
        module_.reset(model.createModule());
    } catch (...) {
        rack::contextSet(previous_);
        throw;
    }
    engine_.addModule(module_.get());
}

ModuleHarness::~ModuleHarness() {
    engine_.removeModule(module_.get());
    module_.reset();
    rack::contextSet(previous_);
}

void ModuleHarness::patchOutputs() {
    for (int i = 0; i < module_->getNumOutputs(); ++i) {
        auto& out = module_->outputs[i];
        if (out.channels == 0) {
            out.channels = 1;
            module_->onPortChange({true, rack::engine::Port::OUTPUT, i});
        }
    }
}

void ModuleHarness::patchInputs(int channels) {
    for (int i = 0; i < module_->getNumInputs(); ++i) {
        auto& in = module_->inputs[i];
        bool was = in.channels > 0;
        in.channels = uint8_t(channels);
        in.clearVoltages();
        if (was != (channels > 0)) module_->onPortChange({channels > 0, rack::engine::Port::INPUT, i});
    }
}

}  // namespace zazivi::runner
