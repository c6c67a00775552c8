#include "zazivi/testing/ModuleFixture.hpp"
#include "zazivi/testing/Tasks.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace zazivi::testing {

PluginFixture::PluginFixture(InitFn initFn, std::string slug, std::string path) {
    plugin_.slug = std::move(slug);
    plugin_.path = std::move(path);
    initFn(&plugin_);
}

rack::plugin::Model* PluginFixture::model(const std::string& slug) const {
    rack::plugin::Model* m = plugin_.getModel(slug);
    EXPECT_NE(m, nullptr) << "no model \"" << slug << "\"";
    return m;
}

std::vector<std::string> PluginFixture::modelSlugs() const {
    std::vector<std::string> slugs;
    for (rack::plugin::Model* m : plugin_.models) slugs.push_back(m->slug);
    return slugs;
}

ModuleFixture::ModuleFixture(rack::plugin::Model* model, float sampleRate)
    : model_(model), ownHarness_(std::make_unique<RackHarness>(sampleRate)), harness_(ownHarness_.get()) {
    module_ = &harness_->add(harness_->create(*model));
    for (int i = 0; i < module_->getNumOutputs(); i++) harness_->holdOutput(*module_, i);
}

ModuleFixture::ModuleFixture(rack::plugin::Model* model, RackHarness& harness, rack::engine::Module& module)
    : model_(model), harness_(&harness), module_(&module) {}

ModuleFixture::~ModuleFixture() = default;

void ModuleFixture::setSampleRate(float sampleRate) {
    harness_->setSampleRate(sampleRate);
}

namespace {
// Writes the voltages of a fed input after the harness patched it.
void writeVoltages(rack::engine::Input& in, const float* voltages, size_t count, bool same) {
    for (int c = 0; c < rack::engine::PORT_MAX_CHANNELS; c++) {
        float v = 0.f;
        if (c < in.channels) v = same ? voltages[0] : (size_t(c) < count ? voltages[c] : 0.f);
        in.voltages[c] = v;
    }
}
}  // namespace

void ModuleFixture::setInput(int id, float voltage, int channels) {
    ASSERT_TRUE(harness_->feedInput(module(), id, channels)) << "input " << id << " cannot be fed";
    writeVoltages(module().inputs[size_t(id)], &voltage, 1, true);
}

void ModuleFixture::setInputs(int id, std::initializer_list<float> voltages) {
    setInputs(id, std::vector<float>(voltages));
}

void ModuleFixture::setInputs(int id, const std::vector<float>& voltages) {
    ASSERT_TRUE(harness_->feedInput(module(), id, int(voltages.size())))
        << "input " << id << " cannot be fed";
    writeVoltages(module().inputs[size_t(id)], voltages.data(), voltages.size(), false);
}

void ModuleFixture::disconnectInput(int id) {
    EXPECT_TRUE(harness_->unfeedInput(module(), id)) << "input " << id << " is cabled or missing";
}

void ModuleFixture::connectOutput(int id) {
    EXPECT_TRUE(harness_->holdOutput(module(), id)) << "no output " << id;
}

void ModuleFixture::disconnectOutput(int id) {
    EXPECT_TRUE(harness_->releaseOutput(module(), id)) << "no output " << id;
}

void ModuleFixture::setParam(int id, float value) {
    rack::engine::ParamQuantity* q = module().paramQuantities.at(size_t(id));
    harness_->inContext([&] {
        if (q) {
            q->setImmediateValue(value);
        } else {
            module().params.at(size_t(id)).setValue(value);
        }
    });
}

float ModuleFixture::param(int id) {
    return module().params.at(size_t(id)).getValue();
}

int ModuleFixture::runTasks(int passes, int samples) {
    int ran = 0;
    for (int i = 0; i < passes; ++i) {
        ran += zazivi::testing::runTasks();
        if (samples > 0) run(samples);
    }
    return ran;
}

void ModuleFixture::run(int samples) {
    harness_->step(samples);
}

float ModuleFixture::output(int id, int channel) const {
    return module_->outputs.at(size_t(id)).getVoltage(channel);
}

int ModuleFixture::outputChannels(int id) const {
    return module_->outputs.at(size_t(id)).getChannels();
}

float ModuleFixture::light(int id) const {
    return module_->lights.at(size_t(id)).getBrightness();
}

json_t* ModuleFixture::toJson() {
    return harness_->inContext([&] { return harness_->engine().moduleToJson(&module()); });
}

std::string ModuleFixture::toJsonString() {
    json_t* j = toJson();
    std::string s = dumpJson(j);
    json_decref(j);
    return s;
}

json_t* ModuleFixture::dataToJson() {
    return harness_->inContext([&] { return module().dataToJson(); });
}

void ModuleFixture::fromJson(json_t* rootJ) {
    harness_->loadState(module(), rootJ);
}

std::unique_ptr<ModuleFixture> ModuleFixture::roundTrip() {
    json_t* j = toJson();
    // The id belongs to this instance; the copy gets its own.
    json_object_del(j, "id");
    auto copy = std::make_unique<ModuleFixture>(model_, sampleRate());
    copy->fromJson(j);
    json_decref(j);
    return copy;
}

void ModuleFixture::reset() {
    harness_->inContext([&] { harness_->engine().resetModule(&module()); });
}

void ModuleFixture::randomize() {
    harness_->inContext([&] { harness_->engine().randomizeModule(&module()); });
}

std::string dumpJson(json_t* value) {
    if (!value) return "null";
    char* s = json_dumps(value, JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
    std::string r = s ? s : "";
    free(s);
    return r;
}

}  // namespace zazivi::testing
