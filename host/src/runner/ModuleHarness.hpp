#pragma once
// One module of a model on an engine of its own, made the current context while it lives, with its
// ports patched by hand instead of by cables: what the module checks and the benchmarks run.
#include <rack/context.hpp>
#include <rack/engine/Engine.hpp>
#include <rack/history.hpp>
#include <rack/plugin/Model.hpp>

#include <memory>

namespace zazivi::runner {

class ModuleHarness {
  public:
    // Creates the module; the constructor's exceptions reach the caller.
    ModuleHarness(rack::plugin::Model& model, float sampleRate);
    ~ModuleHarness();
    ModuleHarness(const ModuleHarness&) = delete;
    ModuleHarness& operator=(const ModuleHarness&) = delete;

    rack::engine::Engine& engine() { return engine_; }
    rack::engine::Module& module() { return *module_; }

    // Every output counts as patched (one channel until the module sets more).
    void patchOutputs();
    // Every input patched with `channels` channels at 0 V, or unpatched for 0.
    void patchInputs(int channels);
    void step() { engine_.stepFrame(); }

  private:
    rack::engine::Engine engine_;
    rack::history::State history_;
    rack::Context context_;
    rack::Context* previous_ = nullptr;
    std::unique_ptr<rack::engine::Module> module_;
};

}  // namespace zazivi::runner
