#include "granular/RivorModule.hpp"

#include "ferrow/Ferrow.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const float kQualityColors[4][3] = {
    {1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 1.0f}};

float engineSampleRate() {
    rack::engine::Engine* engine = rack::contextGet() ? rack::contextGet()->engine : nullptr;
    return engine ? engine->getSampleRate() : 48000.0f;
}

}  // namespace

RivorModule::RivorModule(rivor::Processor::ModeLock lock)
    : isRevvan(lock == rivor::Processor::MODE_LOCK_DELAY) {
    if (!host.Init(lock, true, engineSampleRate())) {
        rack::logger::log(rack::logger::WARN_LEVEL, "src/RivorModule", 31, "RivorModule",
                          "%s: could not allocate the Rivor delay memory", isRevvan ? "Revvan" : "Mottly");
    }
    host.grain_capture().shared = &captureShared;
    host.grain_capture().primed = false;
}

RivorModule::~RivorModule() = default;

void RivorModule::configQuality() {
    auto* q = configSwitch(QUALITY_PARAM, 0.0f, 3.0f, 0.0f, "Quality", kQualityNames);
    if (q) q->randomizeEnabled = false;
}

void RivorModule::updatePairing() {
    // Capture only while an unbypassed Ferrow beside this module names it as its source.
    auto watches = [this](rack::engine::Module* neighbour) {
        auto* ferrow = dynamic_cast<Ferrow*>(neighbour);
        return ferrow && !ferrow->isBypassed() && ferrow->source() == this;
    };
    captureShared.enabled.store(watches(rightExpander.module) || watches(leftExpander.module),
                                std::memory_order_relaxed);
}

void RivorModule::updateSharedLights(bool on) {
    for (int c = 0; c < 3; ++c) lights[QUALITY_LIGHT + c].setBrightness(kQualityColors[qualityState][c]);
    lights[HOLD_LIGHT].setBrightness(on ? 1.0f : 0.0f);
    shownGain.store(host.gain(), std::memory_order_relaxed);
    shownBufferSilent.store(host.buffer_silent(), std::memory_order_relaxed);
}

uint8_t ManualGainCode(bool automatic, float decibels) {
    if (automatic) return 0;
    float g = std::pow(10.0f, std::clamp(decibels, 0.0f, 32.0f) * 0.05f);
    if (g < 1.0f) return 1;
    long code = std::lround(std::pow((g - 1.0f) * 0.025641026f, 0.25f) * 255.0f);
    return static_cast<uint8_t>(std::clamp<long>(code, 1, 255));
}

void RivorModule::readSharedControls(copperlad_rivor::BlockControls* controls) {
    if (clearRequested.exchange(0)) host.RequestClear();
    if (gainResetRequested.exchange(0)) host.RequestGainReset();
    controls->manual_gain = ManualGainCode(autoGain.load(std::memory_order_relaxed),
                                           manualGainDb.load(std::memory_order_relaxed));
}

json_t* RivorModule::dataToJson() {
    json_t* root = json_object();
    json_object_set_new(root, "qualityState", json_integer(qualityState));
    json_object_set_new(root, "autoGain", json_boolean(autoGain.load()));
    json_object_set_new(root, "manualGainDb", json_real(manualGainDb.load()));
    json_object_set_new(root, "tapeHiss", json_boolean(tapeHiss.load()));
    return root;
}

void RivorModule::dataFromJson(json_t* root) {
    json_t* quality = json_object_get(root, "qualityState");
    qualityState = json_is_integer(quality)
                       ? static_cast<int>(std::clamp<json_int_t>(json_integer_value(quality), 0, 3))
                       : 0;
    json_t* automatic = json_object_get(root, "autoGain");
    autoGain.store(automatic ? json_is_true(automatic) : true);
    // The gain is written as a real and read as one: a stored integer, even 12, reads as 0 dB.
    json_t* gain = json_object_get(root, "manualGainDb");
    float decibels = static_cast<float>(json_real_value(gain));
    manualGainDb.store(copperlad_rivor::IsFinite(decibels) ? std::clamp(decibels, 0.0f, 32.0f) : 0.0f);
    json_t* hiss = json_object_get(root, "tapeHiss");
    tapeHiss.store(hiss ? json_is_true(hiss) : true);
}

void RivorModule::onReset() {
    autoGain.store(true);
    qualityState = 0;
    manualGainDb.store(0.0f);
    tapeHiss.store(true);
    raise(clearRequested);
    raise(gainResetRequested);
}

void RivorModule::onSampleRateChange(const SampleRateChangeEvent& e) {
    host.SetHostRate(e.sampleRate);
}

namespace {

struct QualityMmSwitch : rack::app::SvgSwitch {};

struct GainItem : rack::ui::MenuItem {
    RivorModule* module = nullptr;
    void step() override {
        char text[32];
        bool automatic = module->autoGain.load(std::memory_order_relaxed);
        disabled = automatic;
        if (automatic) {
            std::snprintf(
                text, sizeof(text), "%.1f dB",
                copperlad_rivor::EngineHost::GainDb(module->shownGain.load(std::memory_order_relaxed)));
        } else {
            std::snprintf(text, sizeof(text), "%.1f dB \xE2\x96\xB8",
                          module->manualGainDb.load(std::memory_order_relaxed));
        }
        rightText = text;
        MenuItem::step();
    }
    rack::ui::Menu* createChildMenu() override {
        if (module->autoGain.load(std::memory_order_relaxed)) return nullptr;
        auto* menu = new rack::ui::Menu;
        RivorModule* m = module;
        for (int db = 0; db <= 32; ++db) {
            menu->addChild(rack::createCheckMenuItem(
                std::to_string(db) + " dB", "",
                [m, db] { return std::lround(m->manualGainDb.load(std::memory_order_relaxed)) == db; },
                [m, db] { m->manualGainDb.store(static_cast<float>(db)); }));
        }
        return menu;
    }
};

struct InputLevelItem : rack::ui::MenuItem {
    RivorModule* module = nullptr;
    void step() override {
        float level = module->inputLevel.load(std::memory_order_relaxed);
        char text[32];
        if (level > 0.001f)
            std::snprintf(text, sizeof(text), "%.1f dB", 20.0f * std::log10(level));
        else
            std::snprintf(text, sizeof(text), "silent");
        rightText = text;
        disabled = true;
        MenuItem::step();
    }
};

}  // namespace

rack::app::SvgSwitch* createQualityParamCentered(rack::math::Vec position, RivorModule* module) {
    auto* sw = new QualityMmSwitch;
    for (const char* name : {"bright", "cold", "sunny", "scorched"}) {
        char path[64];
        std::snprintf(path, sizeof(path), "res/quality_%s.svg", name);
        sw->addFrame(rack::window::Svg::load(rack::asset::plugin(pluginInstance, path)));
    }
    sw->module = module;
    sw->paramId = RivorModule::QUALITY_PARAM;
    sw->initParamQuantity();
    sw->box.pos = position.minus(sw->box.size.div(2));
    return sw;
}

void appendRivorMenu(rack::ui::Menu* menu, RivorModule* module) {
    menu->addChild(rack::createBoolMenuItem(
        "Auto gain", "", [module] { return module->autoGain.load(); },
        [module](bool on) {
            module->autoGain.store(on);
            if (on) RivorModule::raise(module->gainResetRequested);
        }));
    auto* gain = new GainItem;
    gain->text = "Gain";
    gain->module = module;
    gain->step();
    menu->addChild(gain);
    auto* input = new InputLevelItem;
    input->text = "Input";
    input->module = module;
    input->step();
    menu->addChild(input);
    menu->addChild(rack::createBoolMenuItem(
        "Tape hiss (Scorched cassette)", "", [module] { return module->tapeHiss.load(); },
        [module](bool on) { module->tapeHiss.store(on); }));
}

rack::ui::MenuItem* createClearBufferItem(RivorModule* module) {
    auto* item =
        rack::createMenuItem("Clear buffer", "", [module] { RivorModule::raise(module->clearRequested); });
    item->disabled = module->shownBufferSilent.load(std::memory_order_relaxed);
    return item;
}
