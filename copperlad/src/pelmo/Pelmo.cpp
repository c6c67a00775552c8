#include "pelmo/Pelmo.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
bool finite(float x) {
    return std::fabs(x) <= std::numeric_limits<float>::max();
}
}  // namespace

Pelmo::Pelmo() {
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    auto* pitch = configParam(PITCH_PARAM, 0.0f, 1.0f, 0.5f, "Pitch", " st", 0.0f, 48.0f, -24.0f);
    pitch->displayPrecision = 3;
    configParam(POSITION_PARAM, 0.0f, 1.0f, 0.0f, "Position");
    configParam(POSITION_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Position CV amount");
    configParam(BANK_PARAM, 0.0f, 1.0f, 0.0f, "Bank");
    configParam(BANK_AMOUNT_PARAM, -1.0f, 1.0f, 0.0f, "Bank CV amount");
    configInput(PITCH_INPUT, "1V/octave pitch");
    configInput(BANK_INPUT, "Bank CV");
    configInput(POSITION_INPUT, "Position CV");
    configOutput(AUDIO_OUTPUT, "Audio");
    rack::engine::Engine* engine = rack::contextGet() ? rack::contextGet()->engine : nullptr;
    if (engine) sampleRate = engine->getSampleRate();
    voice.Init(sampleRate, oversampling.load());
    resetBankState();
}

Pelmo::~Pelmo() = default;

void Pelmo::resetBankState() {
    bankCount = 12;
    bankHysteresis = 0.048f;
    bankScale = 12.0f;
    bankOffset = -0.5f;
    bank = 0;
}

void Pelmo::process(const ProcessArgs& args) {
    (void)args;
    float p =
        inputs[PITCH_INPUT].getVoltage() * 12.0f + 12.0f + (params[PITCH_PARAM].getValue() - 0.5f) * 48.0f;
    p = finite(p) ? std::clamp(p, -120.0f, 120.0f) : 0.0f;
    float q = params[POSITION_PARAM].getValue() +
              params[POSITION_AMOUNT_PARAM].getValue() * inputs[POSITION_INPUT].getVoltage() * 0.2f;
    q = finite(q) ? std::clamp(q, 0.0f, 1.0f) : 0.0f;
    float k = params[BANK_PARAM].getValue() +
              params[BANK_AMOUNT_PARAM].getValue() * inputs[BANK_INPUT].getVoltage() * 0.2f;
    k = finite(k) ? std::clamp(k, 0.0f, 1.0f) : 0.0f;
    int factor = oversampling.load(std::memory_order_relaxed);
    if (factor != voice.factor) voice.Init(sampleRate, factor);
    // A bank change needs the control to pass the midpoint between banks by 0.048 of a bank.
    float x = k * bankScale + bankOffset;
    float s = x <= static_cast<float>(bank) ? 1.0f : -1.0f;
    // k is finite and in [0, 1] here, so the cast gives the bank or the one past the last.
    bank = std::clamp(static_cast<int>(x + 0.5f + bankHysteresis * s), 0, bankCount - 1);
    displayBank.store(bank, std::memory_order_relaxed);
    displayPosition.store(q, std::memory_order_relaxed);
    voice.parameters.pitch.base = p;
    voice.parameters.time.base = q;
    outputs[AUDIO_OUTPUT].setVoltage(voice.Process(bank) * 5.0f);
}

void Pelmo::onSampleRateChange(const SampleRateChangeEvent& e) {
    sampleRate = e.sampleRate;
    voice.Init(sampleRate, oversampling.load());
    resetBankState();
}

void Pelmo::onReset(const ResetEvent& e) {
    Module::onReset(e);
    oversampling.store(1);
}

json_t* Pelmo::dataToJson() {
    json_t* root = json_object();
    json_object_set_new(root, "oversampling", json_integer(oversampling.load()));
    return root;
}

void Pelmo::dataFromJson(json_t* root) {
    json_t* value = json_object_get(root, "oversampling");
    json_int_t v = json_is_integer(value) ? json_integer_value(value) : 1;
    oversampling.store(v > 3 ? 4 : (v >= 2 ? 2 : 1));
}

namespace {

// One cycle of the wave being played, drawn as a cyan line.
struct WavetableDisplay : rack::app::LedDisplay {
    Pelmo* module = nullptr;

    void drawLayer(const DrawArgs& args, int layer) override {
        if (layer == 1) {
            float trace[256];
            if (module) {
                rivor::waveTrace(std::clamp(module->displayBank.load(std::memory_order_relaxed), 0, 11),
                                 module->displayPosition.load(std::memory_order_relaxed), trace);
            } else {
                rivor::waveTrace(0, 0.0f, trace);
            }
            float w = box.size.x, h = box.size.y;
            nvgScissor(args.vg, args.clipBox.pos.x, args.clipBox.pos.y, args.clipBox.size.x,
                       args.clipBox.size.y);
            nvgBeginPath(args.vg);
            for (int i = 0; i <= 256; ++i) {
                float x = static_cast<float>(i) * (w - 8.0f) / 256.0f + 4.0f;
                float y = (1.0f - trace[i % 256]) * (h - 10.0f) * 0.5f + 5.0f;
                if (i == 0)
                    nvgMoveTo(args.vg, x, y);
                else
                    nvgLineTo(args.vg, x, y);
            }
            nvgLineCap(args.vg, NVG_ROUND);
            nvgMiterLimit(args.vg, 2.0f);
            nvgStrokeWidth(args.vg, 1.5f);
            nvgStrokeColor(args.vg, nvgRGB(0, 229, 255));
            nvgStroke(args.vg);
            nvgResetScissor(args.vg);
        }
        LedDisplay::drawLayer(args, layer);
    }
};

const std::vector<std::string> kAntiAliasingLabels{"Off (as on Rivor)", "2x oversampling", "4x oversampling"};
const int kFactors[3] = {1, 2, 4};

struct PelmoWidget : rack::app::ModuleWidget {
    explicit PelmoWidget(Pelmo* module) {
        using namespace rack;
        using namespace rack::componentlibrary;
        setModule(module);
        setPanel(window::Svg::load(asset::plugin(pluginInstance, "res/Pelmo.svg")));
        float width = box.size.x;
        addChild(createWidget<ScrewBlack>(Vec(15.0f, 0.0f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.0f, 0.0f)));
        addChild(createWidget<ScrewBlack>(Vec(15.0f, 365.0f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.0f, 365.0f)));
        auto* display = createWidget<WavetableDisplay>(mm2px(Vec(3.0f, 9.4f)));
        display->box.size = mm2px(Vec(34.64f, 24.5f));
        display->module = module;
        addChild(display);
        addParam(
            createParamCentered<RoundBlackKnob>(mm2px(Vec(14.145f, 51.35f)), module, Pelmo::PITCH_PARAM));
        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(26.495f, 51.35f)), module, Pelmo::PITCH_INPUT));
        addParam(createParamCentered<RoundBlackKnob>(mm2px(Vec(11.66f, 74.35f)), module, Pelmo::BANK_PARAM));
        addParam(
            createParamCentered<RoundBlackKnob>(mm2px(Vec(28.98f, 74.35f)), module, Pelmo::POSITION_PARAM));
        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(11.66f, 86.7f)), module, Pelmo::BANK_INPUT));
        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(28.98f, 86.7f)), module, Pelmo::POSITION_INPUT));
        addParam(createParamCentered<Trimpot>(mm2px(Vec(11.66f, 97.05f)), module, Pelmo::BANK_AMOUNT_PARAM));
        addParam(
            createParamCentered<Trimpot>(mm2px(Vec(28.98f, 97.05f)), module, Pelmo::POSITION_AMOUNT_PARAM));
        addOutput(createOutputCentered<PJ301MPort>(mm2px(Vec(20.32f, 113.7f)), module, Pelmo::AUDIO_OUTPUT));
    }

    void appendContextMenu(rack::ui::Menu* menu) override {
        auto* m = dynamic_cast<Pelmo*>(module);
        if (!m) return;
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(rack::createIndexSubmenuItem(
            "Anti-aliasing", kAntiAliasingLabels,
            [m] {
                int factor = m->oversampling.load();
                return static_cast<size_t>(factor == 4 ? 2 : (factor == 2 ? 1 : 0));
            },
            [m](size_t i) { m->oversampling.store(kFactors[std::min<size_t>(i, 2)]); }));
    }
};

}  // namespace

rack::plugin::Model* modelPelmo = rack::createModel<Pelmo, PelmoWidget>("Pelmo");
