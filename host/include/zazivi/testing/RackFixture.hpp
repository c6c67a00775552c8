#pragma once
// Several modules side by side in one row on one engine: neighbours (expanders), cables between
// them, one engine step for all. Each module is reached through a ModuleFixture that lives as long
// as the rack and keeps it: feed its inputs, turn its knobs, read its outputs.
//
//   RackFixture rack;
//   ModuleFixture& vco = rack.add(plugin.model("VCO"));
//   ModuleFixture& mixer = rack.add(plugin.model("Mixer"));   // vco's right neighbour
//   rack.connect(vco, VCO::OUT_OUTPUT, mixer, Mixer::IN_INPUT);
//   rack.run(64);
//   mixer.output(Mixer::OUT_OUTPUT);
//
// Unlike a lone ModuleFixture, a module added to a rack has every output unpatched, as in a real
// rack: a cable or connectOutput patches it. A cable delivers the output's value one step later.
#include <memory>
#include <vector>

#include <zazivi/testing/ModuleFixture.hpp>

namespace zazivi::testing {

class RackFixture {
  public:
    explicit RackFixture(float sampleRate = 48000.f);
    ~RackFixture();
    RackFixture(const RackFixture&) = delete;
    RackFixture& operator=(const RackFixture&) = delete;

    /** A module of the model at the right end of the row, touching the last module. */
    ModuleFixture& add(rack::plugin::Model* model);
    /** A module of the model at a slot of the row (a test failure when the slot is taken). Modules in
     * neighbouring slots touch; a free slot between two modules parts them. */
    ModuleFixture& add(rack::plugin::Model* model, int slot);
    /** Moves a module to a free slot; its old and new neighbours hear of it. */
    void move(ModuleFixture& module, int slot);
    int slotOf(ModuleFixture& module);
    /** Takes a module out of the rack with its cables; the reference dies with it. */
    void remove(ModuleFixture& module);

    /** A cable from an output to an input; null (and a test failure) when refused. */
    rack::engine::Cable* connect(ModuleFixture& from, int outputId, ModuleFixture& to, int inputId);
    void disconnect(rack::engine::Cable* cable);

    /** Sets the engine's rate; every module hears of it. */
    void setSampleRate(float sampleRate) { harness_.setSampleRate(sampleRate); }
    float sampleRate() const { return harness_.sampleRate(); }
    /** Runs every module for this many samples (engine steps). */
    void run(int samples = 1) { harness_.step(samples); }
    int64_t frame() const { return harness_.frame(); }

    RackHarness& harness() { return harness_; }
    rack::engine::Engine& engine() { return harness_.engine(); }

  private:
    RackHarness harness_;
    std::vector<std::unique_ptr<ModuleFixture>> modules_;
};

}  // namespace zazivi::testing
