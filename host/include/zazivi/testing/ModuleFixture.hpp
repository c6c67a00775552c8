#pragma once
// Test helpers: load a plug-in through its entry, make a module of one of its models, feed its
// inputs, turn its knobs, run it and read what comes out.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <jansson.h>

#include <DevaZazivi/create_vcv_module.hpp>
#include <rack.hpp>
#include <zazivi/RackHarness.hpp>

namespace zazivi::testing {

using InitFn = void (*)(rack::plugin::Plugin*);

/** A plug-in whose objects are linked into the test: its entry is called on a fresh record. */
class PluginFixture {
  public:
    /** slug names the plug-in record (models find their art through it). */
    explicit PluginFixture(InitFn initFn = &::init, std::string slug = "", std::string path = "");
    rack::plugin::Plugin& plugin() { return plugin_; }
    /** The model with this slug; a test failure and nullptr when there is none. */
    rack::plugin::Model* model(const std::string& slug) const;
    std::vector<std::string> modelSlugs() const;

  private:
    rack::plugin::Plugin plugin_;
};

class RackFixture;

/** One module of a model on an engine of its own (or one module of a RackFixture), run as the host
 * runs it: every sample an engine step, connections and disconnections heard as port events, a new
 * rate set on the engine. On its own engine its outputs count as patched (one channel) unless
 * disconnected; inputs are unpatched until given a voltage, which the next step reads (a test's
 * voltage has no cable delay). */
class ModuleFixture {
  public:
    explicit ModuleFixture(rack::plugin::Model* model, float sampleRate = 48000.f);
    ~ModuleFixture();
    ModuleFixture(const ModuleFixture&) = delete;
    ModuleFixture& operator=(const ModuleFixture&) = delete;

    rack::engine::Module& module() { return *module_; }
    template <class M>
    M& as() {
        return dynamic_cast<M&>(module());
    }
    rack::plugin::Model* model() const { return model_; }

    /** Sets the engine's rate, which tells every module on it, as the host does. */
    void setSampleRate(float sampleRate);
    float sampleRate() const { return harness_->sampleRate(); }

    /** Patches the input (the module hears of it when it was unpatched) with the same voltage on
     * `channels` channels. */
    void setInput(int id, float voltage, int channels = 1);
    /** Patches the input with one voltage per channel. */
    void setInputs(int id, std::initializer_list<float> voltages);
    void setInputs(int id, const std::vector<float>& voltages);
    void disconnectInput(int id);
    void connectOutput(int id);
    void disconnectOutput(int id);

    /** Sets a parameter through its quantity (clamped and snapped as the host does). */
    void setParam(int id, float value);
    float param(int id);

    /** Runs this many engine steps (in a RackFixture, every module of the rack). */
    void run(int samples = 1);
    int64_t frame() const { return harness_->frame(); }
    /** Under ThreadlessTasks (zazivi/testing/Tasks.hpp): this many passes of the background tasks
     * that were started or asked to run once, each followed by `samples` engine steps so the audio
     * side sees their results. Returns how many callbacks ran. */
    int runTasks(int passes = 1, int samples = 0);

    float output(int id, int channel = 0) const;
    int outputChannels(int id) const;
    float light(int id) const;

    /** The module's whole JSON as the patch stores it; the caller owns it. */
    json_t* toJson();
    std::string toJsonString();
    /** The module's "data" alone (nullptr when it saves none); the caller owns it. */
    json_t* dataToJson();
    /** Restores through the engine, as a patch load does. */
    void fromJson(json_t* rootJ);
    /** A fresh module of the same model, restored from this module's JSON. */
    std::unique_ptr<ModuleFixture> roundTrip();

    void reset();
    void randomize();

    /** The harness the module runs on: its engine, cables and row. */
    RackHarness& harness() { return *harness_; }

  private:
    friend class RackFixture;
    /** A module of a rack's harness; the rack owns both. */
    ModuleFixture(rack::plugin::Model* model, RackHarness& harness, rack::engine::Module& module);

    rack::plugin::Model* model_;
    std::unique_ptr<RackHarness> ownHarness_;  // null for a module of a RackFixture
    RackHarness* harness_;
    rack::engine::Module* module_ = nullptr;
};

/** Compact JSON text of a value, keys sorted, for comparing states. */
std::string dumpJson(json_t* value);

}  // namespace zazivi::testing
