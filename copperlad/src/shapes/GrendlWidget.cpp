// Grendl's panel: its eight screens, the rebuild of the published frame, and its menus.
#include "plugin.hpp"
#include "common/Finite.hpp"
#include "shapes/Grendl.hpp"
#include "common/Screen.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace shapeui {

/** The colours of operators A, B and C on the screens and lights. */
NVGcolor operatorColor(int index) {
    static const std::array<NVGcolor, 3> kColors = {nvgRGB(224, 176, 74), nvgRGB(63, 198, 191),
                                                    nvgRGB(229, 125, 184)};
    return kColors[static_cast<size_t>(std::clamp(index, 0, 2))];
}

}  // namespace shapeui

namespace {

using copperlad::finiteOr0;

constexpr float kPxPerMm = shapeui::kPxPerMm;
const NVGcolor kBright = nvgRGB(230, 232, 235);
const NVGcolor kDim = nvgRGB(58, 65, 72);
const NVGcolor kSoft = nvgRGB(152, 161, 171);

bool blinkOn() {
    return std::fmod(rack::system::getTime(), 0.5) < 0.25;
}

std::string upper(std::string text, size_t limit) {
    if (text.size() > limit) text.resize(limit);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

/** What the screens draw: traces and labels rebuilt from a published frame. */
struct GrendlView {
    std::array<float, 256> main{};
    std::array<std::array<float, 256>, 3> operators{};
    std::array<std::array<float, 64>, 3> previews{};
    shapes::Wave waves[3] = {};
    int32_t appliedRatio[3] = {3, 3, 3};
    int32_t requestedRatio[3] = {3, 3, 3};
    bool levelOn[3] = {true, true, true};
    bool traces[3] = {true, true, true};
    bool hideZeroLevel = false;
    int32_t appliedAlgorithm = 0;
    int32_t pendingAlgorithm = -1;
    float bpm = 120.f;
    int32_t appliedSpeed = 0;
    int32_t speed = 0;
    float phase = 0.f;
};

void rebuild(GrendlView& view, const GrendlFrame& f) {
    const shapes::CombineEngine& engine = f.engine;
    const shapes::CombineControls& c = f.controls;
    for (int i = 0; i < 256; ++i) {
        const double x = f.cycleStart + (i == 255 ? 0.999999999 : i / 255.0);
        double v = engine.resultAt(c, x, false);
        if (f.treat == shapes::TREAT_FIT)
            v = engine.peak > 1.0 ? v / engine.peak : v;
        else
            v = shapes::treat(v, static_cast<shapes::Treat>(f.treat), 1.0);
        view.main[static_cast<size_t>(i)] = static_cast<float>(v);
        for (int k = 0; k < 3; ++k) {
            const double raw = c.ops[k].wave == shapes::WAVE_INPUT
                                   ? f.history[k + 1][i]
                                   : engine.operatorAt(c, k, x, false) * c.ops[k].level;
            view.operators[static_cast<size_t>(k)][static_cast<size_t>(i)] = static_cast<float>(raw);
        }
    }
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 64; ++j) {
            double v = shapes::evalOperator(c.ops[k], j * 0.99999 / 63.0, k);
            if (c.ops[k].wave == shapes::WAVE_ENVELOPE) v = 2.0 * v - 1.0;
            view.previews[static_cast<size_t>(k)][static_cast<size_t>(j)] = static_cast<float>(v);
        }
        view.waves[k] = c.ops[k].wave;
        view.appliedRatio[k] = c.ops[k].ratio;
        view.requestedRatio[k] = f.requestedRatio[k];
        view.levelOn[k] = c.ops[k].level != 0.0;
        view.traces[k] = f.traces[k];
    }
    view.hideZeroLevel = f.hideZeroLevel;
    view.appliedAlgorithm = f.appliedAlgorithm;
    view.pendingAlgorithm = f.pendingAlgorithm;
    view.bpm = f.bpm;
    view.appliedSpeed = f.appliedSpeed;
    view.speed = f.speed;
    view.phase = f.phase;
}

/** The panel's copy of the module's frames, shared by all screens of one panel. */
struct GrendlFrames {
    Grendl* module = nullptr;
    GrendlView view;
    int32_t lastSerial = -1;
    bool built = false;

    /** Rebuilds when a new frame was published; a copy torn by a write is thrown away. */
    const GrendlView& frameOf() {
        if (!module) {
            if (!built) {
                auto f = std::make_unique<GrendlFrame>();
                f->controls = shapes::kGrendlPresets[0].controls;
                rebuild(view, *f);
                view.phase = 0.62f;
                built = true;
            }
            return view;
        }
        const int32_t serial = module->frames.serial();
        if (serial != lastSerial) {
            auto copy = std::make_unique<GrendlFrame>();
            if (module->copyFrame(*copy)) {
                rebuild(view, *copy);
                lastSerial = serial;
                built = true;
            }
        }
        return view;
    }
};

struct GrendlScreen : shapeui::Screen {
    std::shared_ptr<GrendlFrames> frames;
    Grendl* module = nullptr;
    bool withFont(NVGcontext* vg) {
        auto font = shapeui::loadFont();
        if (!font) return false;
        nvgFontFaceId(vg, font->handle);
        return true;
    }
};

struct GrendlMainDisplay : GrendlScreen {
    void drawScreen(NVGcontext* vg) override {
        const GrendlView& v = frames->frameOf();
        const float W = box.size.x, H = box.size.y;
        const float x0 = 2.f * kPxPerMm, y0 = 7.f * kPxPerMm, w = W - 4.f * kPxPerMm, h = H - 13.f * kPxPerMm;
        shapeui::drawGrid(vg, x0, y0, w, h);
        const bool blink = blinkOn();
        if (withFont(vg)) {
            shapeui::fontSize(vg, 3.6f * kPxPerMm);
            nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
            const char* letters[3] = {"A", "B", "C"};
            float x = x0;
            for (int k = 0; k < 3; ++k) {
                nvgFillColor(vg, shapeui::screenColor(v.traces[k] ? shapeui::operatorColor(k) : kDim));
                nvgText(vg, x, 4.6f * kPxPerMm, letters[k], nullptr);
                x += 3.f * kPxPerMm;
            }
            const bool pending = v.pendingAlgorithm >= 0;
            if (!pending || blink) {
                nvgFillColor(vg, shapeui::screenColor(pending ? kDim : kBright));
                nvgText(vg, x + 1.f * kPxPerMm, 4.6f * kPxPerMm,
                        shapes::algorithmName(static_cast<shapes::Algorithm>(pending ? v.pendingAlgorithm
                                                                                     : v.appliedAlgorithm)),
                        nullptr);
            }
            nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_BASELINE);
            float right = W - 2.f * kPxPerMm;
            if (v.speed != 0 || v.appliedSpeed != 0) {
                const bool waiting = v.speed != v.appliedSpeed;
                if (!waiting || blink) {
                    nvgFillColor(vg, shapeui::screenColor(waiting ? kDim : kBright));
                    nvgText(vg, right, 4.6f * kPxPerMm, shapes::CycleSpeed::label(v.speed), nullptr);
                }
                right -= 10.f * kPxPerMm;
            }
            char text[32];
            std::snprintf(text, sizeof text, "%.2f BPM", static_cast<double>(v.bpm));
            nvgFillColor(vg, shapeui::screenColor(kSoft));
            nvgText(vg, right, 4.6f * kPxPerMm, text, nullptr);

            std::string title;
            if (module) {
                title = module->status();
                if (title.empty()) title = module->presetTitle.get();
            } else {
                title = rack::string::f("%02d %s", 1, shapes::kGrendlPresets[0].name);
            }
            shapeui::fontSize(vg, 3.9f * kPxPerMm);
            nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_BASELINE);
            nvgFillColor(vg, shapeui::screenColor(kBright));
            nvgText(vg, x0 + w / 2.f, H - 1.6f * kPxPerMm, upper(title, 26).c_str(), nullptr);
        }
        for (int k = 0; k < 3; ++k) {
            if (!v.traces[k] || (!v.levelOn[k] && v.hideZeroLevel)) continue;
            shapeui::TraceStyle dashed{
                shapeui::operatorColor(k), 0.3f, 1.f, 0.8f, 0.6f, 0.f, false, false, false};
            shapeui::drawTrace(vg, v.operators[static_cast<size_t>(k)].data(), 256, x0, y0, w, h, dashed);
        }
        shapeui::TraceStyle white{nvgRGB(255, 255, 255), 0.45f, 1.f, 0.f, 0.f, 0.f, false, true, false};
        shapeui::drawTrace(vg, v.main.data(), 256, x0, y0, w, h, white);
        const float phase = finiteOr0(v.phase);
        shapeui::drawPlayhead(vg, x0, y0, w, h, phase, shapeui::traceAt(v.main.data(), 256, phase, false));
    }
};

/** Text scaled down until it fits the width. */
void fittedText(NVGcontext* vg, float cx, float y, float width, float size, const char* text) {
    shapeui::fontSize(vg, size);
    float bounds[4];
    nvgTextBounds(vg, 0.f, 0.f, text, nullptr, bounds);
    const float used = bounds[2] - bounds[0];
    if (used > width && used > 0.f) shapeui::fontSize(vg, size * width / used);
    nvgText(vg, cx, y, text, nullptr);
}

struct AlgorithmDisplay : GrendlScreen {
    void drawScreen(NVGcontext* vg) override {
        const GrendlView& v = frames->frameOf();
        if (!withFont(vg)) return;
        const bool pending = v.pendingAlgorithm >= 0;
        if (pending && !blinkOn()) return;
        const auto algo = static_cast<shapes::Algorithm>(pending ? v.pendingAlgorithm : v.appliedAlgorithm);
        const float W = box.size.x, H = box.size.y;
        nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_BASELINE);
        nvgFillColor(vg, shapeui::screenColor(pending ? kDim : kBright));
        fittedText(vg, W / 2.f, H * 0.45f, W - 4.f, 4.f * kPxPerMm, shapes::algorithmName(algo));
        nvgFillColor(vg, shapeui::screenColor(pending ? kDim : kSoft));
        fittedText(vg, W / 2.f, H * 0.8f, W - 4.f, 2.2f * kPxPerMm, shapes::algorithmFormula(algo));
    }
};

struct WaveDisplay : GrendlScreen {
    int index = 0;
    void drawScreen(NVGcontext* vg) override {
        const GrendlView& v = frames->frameOf();
        const float W = box.size.x, H = box.size.y;
        const NVGcolor colour = shapeui::operatorColor(index);
        const shapes::Wave wave = v.waves[index];
        if (withFont(vg)) {
            nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_BASELINE);
            shapeui::fontSize(vg, 2.f * kPxPerMm);
            nvgFillColor(vg, shapeui::screenColor(kSoft));
            nvgText(vg, W / 2.f, 2.6f * kPxPerMm, shapes::paramName(wave), nullptr);
            std::string name = wave == shapes::WAVE_STEPPED_LOOP  ? "Stepped loop"
                               : wave == shapes::WAVE_SMOOTH_LOOP ? "Smooth loop"
                                                                  : shapes::waveName(wave);
            nvgFillColor(vg, shapeui::screenColor(colour));
            fittedText(vg, W / 2.f, H - 1.2f * kPxPerMm, W - 3.f, 2.4f * kPxPerMm, upper(name, 39).c_str());
        }
        const float top = 3.6f * kPxPerMm, bottom = H - 3.6f * kPxPerMm;
        auto rule = [&](float y, NVGcolor c) {
            nvgBeginPath(vg);
            nvgMoveTo(vg, 1.f, y);
            nvgLineTo(vg, W - 1.f, y);
            nvgStrokeWidth(vg, 0.15f * kPxPerMm);
            nvgStrokeColor(vg, shapeui::screenColor(c));
            nvgStroke(vg);
        };
        rule(top, kDim);
        rule(bottom, kDim);
        rule((top + bottom) / 2.f, nvgRGB(29, 34, 39));
        shapeui::TraceStyle style{colour, 0.3f, 1.f, 0.f, 0.f, 0.f, false, false, false};
        const float inset = 0.8f * kPxPerMm;
        shapeui::drawTrace(vg, v.previews[static_cast<size_t>(index)].data(), 64, inset, top + inset,
                           W - 2.f * inset, bottom - top - 2.f * inset, style);
    }
};

struct RatioDisplay : GrendlScreen {
    int index = 0;
    void drawScreen(NVGcontext* vg) override {
        const GrendlView& v = frames->frameOf();
        if (!withFont(vg)) return;
        const bool input = v.waves[index] == shapes::WAVE_INPUT;
        const bool waiting = v.requestedRatio[index] != v.appliedRatio[index];
        nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        nvgFillColor(vg, shapeui::screenColor(waiting && !input ? kDim : kBright));
        shapeui::fontSize(vg, 4.f * kPxPerMm);
        nvgText(vg, box.size.x / 2.f, box.size.y / 2.f,
                input ? "IN" : shapes::ratioLabel(v.requestedRatio[index]), nullptr);
    }
};

/** A push button whose right-click menu picks the algorithm. */
struct AlgorithmButton : rack::componentlibrary::TL1105 {
    void appendContextMenu(rack::ui::Menu* menu) override {
        auto* g = dynamic_cast<Grendl*>(module);
        if (!g) return;
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(rack::createMenuLabel("Algorithm"));
        for (int i = 0; i < shapes::kAlgorithmCount; ++i) {
            const auto algo = static_cast<shapes::Algorithm>(i);
            menu->addChild(rack::createCheckMenuItem(
                shapes::algorithmName(algo), shapes::algorithmFormula(algo),
                [g, i] { return g->algorithm.load() == i; }, [g, i] { g->algorithm = i; }));
        }
    }
};

struct DeleteButton : rack::app::SvgSwitch {
    DeleteButton() {
        momentary = true;
        addFrame(rack::window::Svg::load(rack::asset::plugin(pluginInstance, "res/DeleteButton_0.svg")));
        addFrame(rack::window::Svg::load(rack::asset::plugin(pluginInstance, "res/DeleteButton_1.svg")));
    }
};

template <int K>
struct OperatorLight : rack::componentlibrary::MediumLight<rack::componentlibrary::GrayModuleLightWidget> {
    OperatorLight() { addBaseColor(shapeui::operatorColor(K)); }
};

template <class T>
T* screenAt(float x, float y, float w, float h, float radiusMm, std::shared_ptr<GrendlFrames> frames,
            Grendl* module) {
    auto* s = new T;
    s->box.pos = rack::math::Vec(x, y);
    s->box.size = rack::math::Vec(w, h);
    s->radius = radiusMm;
    s->frames = std::move(frames);
    s->module = module;
    return s;
}

}  // namespace

struct GrendlWidget : rack::app::ModuleWidget {
    explicit GrendlWidget(Grendl* module) {
        using namespace rack;
        using namespace rack::componentlibrary;
        setModule(module);
        setPanel(window::Svg::load(asset::plugin(pluginInstance, "res/Grendl.svg")));
        const float width = box.size.x;
        addChild(createWidget<ScrewBlack>(Vec(15.f, 0.f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.f, 0.f)));
        addChild(createWidget<ScrewBlack>(Vec(15.f, 365.f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.f, 365.f)));

        auto frames = std::make_shared<GrendlFrames>();
        frames->module = module;
        addChild(screenAt<GrendlMainDisplay>(4.43f, 50.20f, 259.08f, 111.32f, 2.f, frames, module));
        addChild(screenAt<AlgorithmDisplay>(11.52f, 174.51f, 48.37f, 39.27f, 0.6f, frames, module));
        for (int k = 0; k < 3; ++k) {
            const float dy = 96.94f * k;
            auto* wave = screenAt<WaveDisplay>(325.84f, 83.83f + dy, 41.34f, 50.20f, 0.4f, frames, module);
            wave->index = k;
            addChild(wave);
            auto* ratio = screenAt<RatioDisplay>(278.30f, 79.13f + dy, 32.48f, 17.72f, 0.4f, frames, module);
            ratio->index = k;
            addChild(ratio);

            const int p = 8 * k, in = 4 * k;
            addParam(createParamCentered<RoundBlackSnapKnob>(Vec(294.54f, 117.82f + dy), module,
                                                             p + Grendl::RATIO_PARAM));
            addInput(createInputCentered<PJ301MPort>(Vec(294.54f, 150.68f + dy), module,
                                                     in + Grendl::RATIO_INPUT));
            addParam(createParamCentered<RoundBlackSnapKnob>(Vec(346.51f, 150.68f + dy), module,
                                                             p + Grendl::WAVE_PARAM));
            const float columns[3] = {398.27f, 445.22f, 495.44f};
            for (int j = 0; j < 3; ++j) {
                addParam(createParamCentered<RoundBlackKnob>(Vec(columns[j], 93.28f + dy), module,
                                                             p + Grendl::SHAPE_PARAM + j));
                addParam(createParamCentered<Trimpot>(Vec(columns[j], 123.13f + dy), module,
                                                      p + Grendl::SHAPE_CV_PARAM + j));
                addInput(createInputCentered<PJ301MPort>(Vec(columns[j], 150.68f + dy), module,
                                                         in + Grendl::SHAPE_INPUT + j));
            }
        }
        addParam(
            createParamCentered<AlgorithmButton>(Vec(85.51f, 188.68f), module, Grendl::PREV_ALGORITHM_PARAM));
        addParam(createParamCentered<AlgorithmButton>(Vec(105.00f, 188.68f), module,
                                                      Grendl::NEXT_ALGORITHM_PARAM));
        addInput(createInputCentered<PJ301MPort>(Vec(136.00f, 188.68f), module, Grendl::ALGORITHM_INPUT));
        addParam(createParamCentered<TL1105>(Vec(173.50f, 188.68f), module, Grendl::PREV_PRESET_PARAM));
        addParam(createParamCentered<TL1105>(Vec(218.39f, 188.68f), module, Grendl::NEXT_PRESET_PARAM));
        addParam(createParamCentered<VCVButton>(Vec(195.94f, 188.68f), module, Grendl::SAVE_PRESET_PARAM));
        addParam(
            createParamCentered<DeleteButton>(Vec(248.74f, 188.68f), module, Grendl::DELETE_PRESET_PARAM));
        addParam(createParamCentered<RoundBlackKnob>(Vec(37.13f, 259.84f), module, Grendl::TEMPO_PARAM));
        addInput(createInputCentered<PJ301MPort>(Vec(68.13f, 259.84f), module, Grendl::CLOCK_INPUT));
        addParam(createParamCentered<VCVButton>(Vec(107.52f, 259.84f), module, Grendl::RESET_PARAM));
        addInput(createInputCentered<PJ301MPort>(Vec(132.62f, 259.84f), module, Grendl::RESET_INPUT));
        addParam(createParamCentered<TL1105>(Vec(178.30f, 258.81f), module, Grendl::HALF_SPEED_PARAM));
        addParam(createParamCentered<VCVButton>(Vec(203.99f, 258.81f), module, Grendl::SPEED_X1_PARAM));
        addParam(createParamCentered<TL1105>(Vec(229.68f, 258.81f), module, Grendl::DOUBLE_SPEED_PARAM));
        addInput(createInputCentered<PJ301MPort>(Vec(178.30f, 284.50f), module, Grendl::HALF_SPEED_INPUT));
        addInput(createInputCentered<PJ301MPort>(Vec(229.68f, 284.50f), module, Grendl::DOUBLE_SPEED_INPUT));
        const float outs[3] = {38.18f, 83.78f, 125.46f};
        for (int i = 0; i < 3; ++i)
            addOutput(createOutputCentered<PJ301MPort>(Vec(outs[i], 331.f), module, i));
        const float opX[3] = {170.05f, 206.13f, 242.21f};
        for (int k = 0; k < 3; ++k)
            addOutput(
                createOutputCentered<PJ301MPort>(Vec(opX[k], 325.33f), module, Grendl::OPERATOR_OUTPUT + k));
        addParam(createLightParamCentered<VCVLightLatch<OperatorLight<0>>>(
            Vec(170.05f, 350.43f), module, Grendl::TRACE_PARAM, Grendl::TRACE_LIGHT));
        addParam(createLightParamCentered<VCVLightLatch<OperatorLight<1>>>(
            Vec(206.13f, 350.43f), module, Grendl::TRACE_PARAM + 1, Grendl::TRACE_LIGHT + 1));
        addParam(createLightParamCentered<VCVLightLatch<OperatorLight<2>>>(
            Vec(242.22f, 350.43f), module, Grendl::TRACE_PARAM + 2, Grendl::TRACE_LIGHT + 2));
    }

    void appendContextMenu(rack::ui::Menu* menu) override {
        auto* g = dynamic_cast<Grendl*>(module);
        if (!g) return;
        using rack::createIndexSubmenuItem;
        auto choice = [](const char* text, std::vector<std::string> labels, std::atomic<bool>* option,
                         bool firstMeans) {
            return createIndexSubmenuItem(
                text, std::move(labels),
                [option, firstMeans] { return option->load() == firstMeans ? 0u : 1u; },
                [option, firstMeans](size_t i) { option->store(i == 0 ? firstMeans : !firstMeans); });
        };
        auto check = [](const char* text, std::atomic<bool>* option) {
            return rack::createBoolMenuItem(
                text, "", [option] { return option->load(); }, [option](bool on) { option->store(on); });
        };
        menu->addChild(new rack::ui::MenuSeparator);
        shapeui::appendSettingsMenu(menu, g, &g->settings);
        menu->addChild(
            choice("Algorithm changes", {"Immediately", "At end of cycle"}, &g->algorithmAtCycleEnd, false));
        menu->addChild(choice("Speed and Ratio change", {"Immediately", "At end of cycle"},
                              &g->speedRatioAtCycleEnd, false));
        menu->addChild(choice("Reset", {"On clock pulse", "Immediately"}, &g->resetOnPulse, true));
        menu->addChild(check("New random loops on reset", &g->newLoopOnReset));
        menu->addChild(check("One-shot on Reset", &g->oneShot));
        menu->addChild(createIndexSubmenuItem(
            "Idle output", {"Last value", "First value", "0 V"},
            [g] { return static_cast<size_t>(g->idleOutput.load()); },
            [g](size_t i) { g->idleOutput = static_cast<int32_t>(std::min<size_t>(i, 2)); }));
        menu->addChild(check("Hide traces when operator level at 0", &g->hideZeroLevelTraces));
        std::vector<std::string> names;
        for (int i = 0; i < shapes::kAlgorithmCount; ++i)
            names.emplace_back(shapes::algorithmName(static_cast<shapes::Algorithm>(i)));
        menu->addChild(createIndexSubmenuItem(
            "Algorithm", names, [g] { return static_cast<size_t>(g->algorithm.load()); },
            [g](size_t i) { g->algorithm = static_cast<int32_t>(std::min<size_t>(i, 10)); }));
        menu->addChild(rack::createMenuItem("Save preset as...", "", [g] {
            std::atomic_thread_fence(std::memory_order_seq_cst);
            g->dialogRequest = 2;
        }));
        menu->addChild(rack::createMenuItem("Restore factory presets", "", [g] {
            std::atomic_thread_fence(std::memory_order_seq_cst);
            g->restoreRequest = 1;
        }));
    }
};

rack::plugin::Model* modelGrendl = rack::createModel<Grendl, GrendlWidget>("Grendl");
