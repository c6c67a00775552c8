#include "zazivi/testing/ModuleFixture.hpp"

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
    : model_(model), sampleRate_(sampleRate) {
    record_ = DevaZazivi::create_vcv_module(model, false);
    rack::engine::Engine* engine = APP->engine;
    engine->setSampleRate(sampleRate);
    engine->addModule(record_->module.get());
    for (rack::engine::Output& out : module().outputs) out.channels = 1;
}

ModuleFixture::~ModuleFixture() {
    APP->engine->removeModule(record_->module.get());
}

void ModuleFixture::setSampleRate(float sampleRate) {
    sampleRate_ = sampleRate;
    rack::engine::Module::SampleRateChangeEvent e;
    e.sampleRate = sampleRate;
    e.sampleTime = 1.f / sampleRate;
    module().onSampleRateChange(e);
}

void ModuleFixture::setInput(int id, float voltage, int channels) {
    rack::engine::Input& in = module().inputs.at(size_t(id));
    in.channels = uint8_t(std::clamp(channels, 1, rack::engine::PORT_MAX_CHANNELS));
    for (int c = 0; c < rack::engine::PORT_MAX_CHANNELS; c++)
        in.voltages[c] = c < in.channels ? voltage : 0.f;
}

void ModuleFixture::setInputs(int id, std::initializer_list<float> voltages) {
    setInputs(id, std::vector<float>(voltages));
}

void ModuleFixture::setInputs(int id, const std::vector<float>& voltages) {
    rack::engine::Input& in = module().inputs.at(size_t(id));
    int n = std::clamp(int(voltages.size()), 1, rack::engine::PORT_MAX_CHANNELS);
    in.channels = uint8_t(n);
    for (int c = 0; c < rack::engine::PORT_MAX_CHANNELS; c++) {
        in.voltages[c] = c < int(voltages.size()) && c < n ? voltages[size_t(c)] : 0.f;
    }
}

void ModuleFixture::disconnectInput(int id) {
    rack::engine::Input& in = module().inputs.at(size_t(id));
    in.channels = 0;
    in.clearVoltages();
}

void ModuleFixture::connectOutput(int id) {
    rack::engine::Output& out = module().outputs.at(size_t(id));
    if (out.channels == 0) out.channels = 1;
}

void ModuleFixture::disconnectOutput(int id) {
    rack::engine::Output& out = module().outputs.at(size_t(id));
    out.channels = 0;
    out.clearVoltages();
}

void ModuleFixture::setParam(int id, float value) {
    rack::engine::ParamQuantity* q = module().paramQuantities.at(size_t(id));
    if (q) {
        q->setImmediateValue(value);
    } else {
        module().params.at(size_t(id)).setValue(value);
    }
}

float ModuleFixture::param(int id) {
    return module().params.at(size_t(id)).getValue();
}

void ModuleFixture::run(int samples) {
    rack::engine::Module::ProcessArgs args;
    args.sampleRate = sampleRate_;
    args.sampleTime = 1.f / sampleRate_;
    for (int i = 0; i < samples; i++) {
        args.frame = frame_++;
        module().process(args);
    }
}

float ModuleFixture::output(int id, int channel) const {
    return record_->module->outputs.at(size_t(id)).getVoltage(channel);
}

int ModuleFixture::outputChannels(int id) const {
    return record_->module->outputs.at(size_t(id)).getChannels();
}

float ModuleFixture::light(int id) const {
    return record_->module->lights.at(size_t(id)).getBrightness();
}

json_t* ModuleFixture::toJson() {
    return module().toJson();
}

std::string ModuleFixture::toJsonString() {
    json_t* j = toJson();
    std::string s = dumpJson(j);
    json_decref(j);
    return s;
}

json_t* ModuleFixture::dataToJson() {
    return module().dataToJson();
}

void ModuleFixture::fromJson(json_t* rootJ) {
    module().fromJson(rootJ);
}

std::unique_ptr<ModuleFixture> ModuleFixture::roundTrip() {
    json_t* j = toJson();
    // The id belongs to this instance; the copy gets its own.
    json_object_del(j, "id");
    auto copy = std::make_unique<ModuleFixture>(model_, sampleRate_);
    copy->fromJson(j);
    json_decref(j);
    return copy;
}

void ModuleFixture::reset() {
    APP->engine->resetModule(&module());
}

void ModuleFixture::randomize() {
    APP->engine->randomizeModule(&module());
}

std::string dumpJson(json_t* value) {
    if (!value) return "null";
    char* s = json_dumps(value, JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
    std::string r = s ? s : "";
    free(s);
    return r;
}

}  // namespace zazivi::testing
