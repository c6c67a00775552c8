// MimoranChick: the expander module, its quantities, readouts and panel.
#include "recorders/MimoranChick.hpp"

#include "plugin.hpp"
#include "recorders/Mimoran.hpp"
#include "recorders/MimoranWidgets.hpp"
#include "common/Screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace recorders {

namespace {

MimoranChick* chickOf(rack::engine::Module* module) {
    return dynamic_cast<MimoranChick*>(module);
}

int selectOf(float value) {
    if (!(value >= 1.f)) return 1;
    if (value >= 64.f) return 64;
    return static_cast<int>(std::lround(value));
}

}  // namespace

int MimoranChick::channelOf(int paramId) {
    if (paramId >= 0 && paramId <= 7) return paramId;
    if (paramId >= 8 && paramId <= 15) return paramId - 8;
    if (paramId >= 19 && paramId <= 26) return paramId - 19;
    if (paramId >= 27 && paramId <= 34) return paramId - 27;
    return 0;
}

std::string MimoranChick::SelectQuantity::getDisplayValueString() {
    int step = static_cast<int>(std::lround(getValue()));
    MimoranChick* x = chickOf(module);
    if (!x || !x->linked.load()) return rack::string::f("step %d", step);
    step += 8 * x->chainIndex.load();
    const int length = x->sequenceLength.load();
    if (step > length) return rack::string::f("step %d (past the end)", step);
    return rack::string::f("step %d of %d", step, length);
}

void MimoranChick::SelectQuantity::setDisplayValueString(std::string text) {
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return;
    MimoranChick* x = chickOf(module);
    if (x && x->linked.load()) n -= 8 * x->chainIndex.load();
    setValue(static_cast<float>(std::clamp(n, 1L, 64L)));
}

std::string MimoranChick::EditQuantity::getDisplayValueString() {
    MimoranChick* x = chickOf(module);
    std::string text;
    if (x && mimoranEditText(x->findMimoran(), getValue(), x->span(), text)) return text;
    return ParamQuantity::getDisplayValueString();
}

void MimoranChick::EditQuantity::setDisplayValueString(std::string text) {
    MimoranChick* x = chickOf(module);
    const size_t c = static_cast<size_t>(channelOf(paramId));
    if (x) x->touched[c] = true;
    char* end = nullptr;
    const float volts = std::strtof(text.c_str(), &end);
    double knob = 0.0;
    if (x && end != text.c_str() && mimoranKnobForVolts(x->findMimoran(), volts, x->span(), knob)) {
        setValue(static_cast<float>(knob));
        x->typedVolts[c] = std::clamp(volts, -10.f, 10.f);
    } else {
        ParamQuantity::setDisplayValueString(text);
    }
    if (x) x->touched[c] = true;
}

void MimoranChick::EditQuantity::reset() {
    MimoranChick* x = chickOf(module);
    const size_t c = static_cast<size_t>(channelOf(paramId));
    if (x) x->touched[c] = true;
    ParamQuantity::reset();
    if (x) x->touched[c] = true;
}

MimoranChick::MimoranChick() {
    config(NUM_PARAMS, NUM_INPUTS, 0, NUM_LIGHTS);
    for (int c = 0; c < kChannels; ++c) {
        const std::string n = std::to_string(c + 1);
        configParam<EditQuantity>(EDIT_PARAM + c, 0.f, 1.f, 0.5f, "Edit " + n)->randomizeEnabled = false;
        auto* select = configParam<SelectQuantity>(SELECT_PARAM + c, 1.f, 64.f, c + 1.f, "Select " + n);
        select->snapEnabled = true;
        select->randomizeEnabled = false;
        auto* on = configSwitch(CHANNEL_PARAM + c, 0.f, 1.f, 1.f, "Channel " + n, {"Off", "On"});
        on->randomizeEnabled = false;
        configParam(AMOUNT_PARAM + c, 0.f, 1.f, 1.f, "Edit " + n + " CV amount", "%", 0.f, 100.f)
            ->randomizeEnabled = false;
        configInput(EDIT_INPUT + c, "Edit " + n + " CV");
        typedVolts[static_cast<size_t>(c)] = kNoTypedValue;
    }
    configButton(RESET_SELECTS_PARAM, "Reset all Selects");
    configButton(SELECTS_DOWN_PARAM, "All Selects down 8");
    configButton(SELECTS_UP_PARAM, "All Selects up 8");
}

void MimoranChick::touchAll() {
    for (auto& t : touched) t = true;
}

double MimoranChick::span() const {
    return chick::kEditSpans[static_cast<size_t>(std::clamp(editRange.load(), 0, 7))];
}

rack::engine::Module* MimoranChick::findMimoran() {
    rack::engine::Module* m = leftExpander.module;
    for (int i = 0; i < 8 && m && dynamic_cast<MimoranChick*>(m); ++i) m = m->leftExpander.module;
    return m;
}

bool MimoranChick::buttonEdge(int param, uint8_t& state) {
    const bool down = params[param].getValue() > 0.5f;
    if (state == 0) {
        if (down) {
            state = 1;
            return true;
        }
        return false;
    }
    state = down ? state : 0;
    return false;
}

void MimoranChick::process(const ProcessArgs&) {
    const int32_t beat = heartbeat.load();
    if (beat != heartbeatSeen_) {
        heartbeatSeen_ = beat;
        idleSamples_ = 0;
        linked = chainIndex.load() >= 0;
    } else if (idleSamples_ < 4096) {
        ++idleSamples_;
        linked = idleSamples_ < 1024 && chainIndex.load() >= 0;
    } else {
        linked = false;
    }
    auto moveSelects = [this](int by) {
        for (int c = 0; c < kChannels; ++c) {
            const int v = selectOf(params[SELECT_PARAM + c].getValue());
            params[SELECT_PARAM + c].setValue(static_cast<float>(((v - 1 + by) % 64 + 64) % 64 + 1));
        }
    };
    if (buttonEdge(SELECTS_DOWN_PARAM, buttonState_[1])) moveSelects(-8);
    if (buttonEdge(SELECTS_UP_PARAM, buttonState_[2])) moveSelects(8);
    if (buttonEdge(RESET_SELECTS_PARAM, buttonState_[0]))
        for (int c = 0; c < kChannels; ++c) params[SELECT_PARAM + c].setValue(c + 1.f);
    if (++lightCounter_ > 63) {
        lightCounter_ = 0;
        const bool on = linked.load();
        for (int c = 0; c < kChannels; ++c)
            lights[3 * c].setBrightness(on && params[CHANNEL_PARAM + c].getValue() > 0.5f ? 1.f : 0.f);
    }
}

json_t* MimoranChick::dataToJson() {
    json_t* root = json_object();
    json_object_set_new(root, "editRange", json_integer(editRange.load()));
    return root;
}

void MimoranChick::dataFromJson(json_t* root) {
    const json_t* j = json_object_get(root, "editRange");
    const json_int_t v = json_is_integer(j) ? json_integer_value(j) : 0;
    editRange = v >= 0 && v <= 7 ? static_cast<int32_t>(v) : 0;
}

void MimoranChick::fromJson(json_t* root) {
    touchAll();
    Module::fromJson(root);
    touchAll();
}

void MimoranChick::onReset(const ResetEvent& e) {
    touchAll();
    Module::onReset(e);
    editRange = 0;
    touchAll();
}

// --- panel -----------------------------------------------------------------------------------

namespace {

template <int C>
struct ChickMonoLight : rack::app::ModuleLightWidget {
    ChickMonoLight() { addBaseColor(chick::color(C)); }
};

struct ChickReadout : shapeui::Screen {
    MimoranChick* module = nullptr;
    int channel = 0;

    void drawScreen(NVGcontext* vg) override {
        int step = channel + 1;
        bool active = true, playing = false;
        if (module) {
            const int sel = selectOf(module->params[MimoranChick::SELECT_PARAM + channel].getValue());
            if (module->linked.load()) {
                step = sel + 8 * std::max(module->chainIndex.load(), 0);
                active = module->params[MimoranChick::CHANNEL_PARAM + channel].getValue() > 0.5f &&
                         step <= module->sequenceLength.load();
                playing = step == module->playStepPlusOne.load();
            } else {
                step = sel;
                active = false;
            }
        }
        auto font = shapeui::loadFont();
        NVGcolor colour = chick::color(channel);
        if (!active && module) colour.a = 0.35f;
        NVGcolor text = colour;
        if (playing) {
            nvgBeginPath(vg);
            nvgRect(vg, 0, 0, box.size.x, box.size.y);
            nvgFillColor(vg, shapeui::screenColor(colour));
            nvgFill(vg);
            text = nvgRGB(12, 14, 16);
        }
        if (!font) return;
        nvgFontFaceId(vg, font->handle);
        shapeui::fontSize(vg, 3.4f * shapeui::kPxPerMm);
        nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        nvgFillColor(vg, shapeui::screenColor(text));
        nvgText(vg, box.size.x / 2, box.size.y / 2, std::to_string(step).c_str(), nullptr);
    }
};

template <int C>
void addChannelLight(rack::app::ModuleWidget* w, MimoranChick* module, rack::math::Vec at) {
    using namespace rack::componentlibrary;
    w->addParam(rack::createLightParamCentered<VCVLightBezelLatch<ChickMonoLight<C>>>(
        at, module, MimoranChick::CHANNEL_PARAM + C, 3 * C));
}

template <int... C>
void addChannelLights(rack::app::ModuleWidget* w, MimoranChick* module, std::integer_sequence<int, C...>) {
    (addChannelLight<C>(w, module, rack::mm2px(rack::math::Vec(15.f, 30.f + 12.25f * C))), ...);
}

struct MimoranChickWidget : rack::app::ModuleWidget {
    explicit MimoranChickWidget(MimoranChick* module) {
        using namespace rack;
        using namespace rack::componentlibrary;
        setModule(module);
        setPanel(window::Svg::load(asset::plugin(pluginInstance, "res/MimoranChick.svg")));
        const float width = box.size.x;
        addChild(createWidget<ScrewBlack>(math::Vec(15.f, 0.f)));
        addChild(createWidget<ScrewBlack>(math::Vec(width - 30.f, 0.f)));
        addChild(createWidget<ScrewBlack>(math::Vec(15.f, 365.f)));
        addChild(createWidget<ScrewBlack>(math::Vec(width - 30.f, 365.f)));
        auto at = [](float x, float y) { return mm2px(math::Vec(x, y)); };
        addParam(createParamCentered<TL1105>(at(48.6f, 11.8f), module, MimoranChick::RESET_SELECTS_PARAM));
        addParam(createParamCentered<TL1105>(at(63.58f, 11.8f), module, MimoranChick::SELECTS_DOWN_PARAM));
        addParam(createParamCentered<TL1105>(at(72.6f, 11.8f), module, MimoranChick::SELECTS_UP_PARAM));
        addChannelLights(this, module, std::make_integer_sequence<int, 8>{});
        for (int c = 0; c < MimoranChick::kChannels; ++c) {
            const float y = 30.f + 12.25f * c;
            auto* readout = createWidget<ChickReadout>(at(21.68f, y - 2.8f));
            readout->box.size = at(8.f, 5.6f);
            readout->module = module;
            readout->channel = c;
            addChild(readout);
            addParam(
                createParamCentered<RoundBlackKnob>(at(37.56f, y), module, MimoranChick::SELECT_PARAM + c));
            addParam(
                createParamCentered<EditKnobWidget>(at(50.36f, y), module, MimoranChick::EDIT_PARAM + c));
            addInput(createInputCentered<PJ301MPort>(at(63.16f, y), module, MimoranChick::EDIT_INPUT + c));
            addParam(createParamCentered<Trimpot>(at(72.16f, y), module, MimoranChick::AMOUNT_PARAM + c));
        }
    }

    void appendContextMenu(rack::ui::Menu* menu) override {
        auto* x = dynamic_cast<MimoranChick*>(module);
        if (!x) return;
        menu->addChild(new rack::ui::MenuSeparator);
        std::vector<std::string> labels = {"Follow Mimoran"};
        for (size_t k = 1; k < chick::kEditSpans.size(); ++k)
            labels.push_back(rack::string::f("+-%g V", chick::kEditSpans[k]));
        menu->addChild(rack::createIndexSubmenuItem(
            "Edit knob range", labels, [x] { return static_cast<size_t>(x->editRange.load()); },
            [x](size_t i) { x->editRange = static_cast<int32_t>(i); }));
    }
};

}  // namespace

}  // namespace recorders

rack::plugin::Model* modelMimoranChick =
    rack::createModel<recorders::MimoranChick, recorders::MimoranChickWidget>("MimoranChick");
