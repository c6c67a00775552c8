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

/** One module of a model, run sample by sample outside any patch. Outputs count as patched
 * (one channel) unless disconnected; inputs are unpatched until given a voltage. */
class ModuleFixture {
  public:
    explicit ModuleFixture(rack::plugin::Model* model, float sampleRate = 48000.f);
    ~ModuleFixture();
    ModuleFixture(const ModuleFixture&) = delete;
    ModuleFixture& operator=(const ModuleFixture&) = delete;

    rack::engine::Module& module() { return *record_->module; }
    template <class M>
    M& as() {
        return dynamic_cast<M&>(module());
    }
    rack::plugin::Model* model() const { return model_; }

    /** Tells the module of a new rate, as the host does. */
    void setSampleRate(float sampleRate);
    float sampleRate() const { return sampleRate_; }

    /** Patches the input with the same voltage on `channels` channels. */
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

    /** Runs the module for this many samples. */
    void run(int samples = 1);
    int64_t frame() const { return frame_; }

    float output(int id, int channel = 0) const;
    int outputChannels(int id) const;
    float light(int id) const;

    /** The module's whole JSON as the patch stores it; the caller owns it. */
    json_t* toJson();
    std::string toJsonString();
    /** The module's "data" alone (nullptr when it saves none); the caller owns it. */
    json_t* dataToJson();
    void fromJson(json_t* rootJ);
    /** A fresh module of the same model, restored from this module's JSON. */
    std::unique_ptr<ModuleFixture> roundTrip();

    void reset();
    void randomize();

  private:
    rack::plugin::Model* model_;
    std::unique_ptr<DevaZazivi::VCVModuleRecord> record_;
    float sampleRate_;
    int64_t frame_ = 0;
};

/** Compact JSON text of a value, keys sorted, for comparing states. */
std::string dumpJson(json_t* value);

}  // namespace zazivi::testing
