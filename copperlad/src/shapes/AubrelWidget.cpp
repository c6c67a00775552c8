// Aubrel's panel, its context menu and its screen.
#include "plugin.hpp"
#include "common/Finite.hpp"
#include "shapes/Aubrel.hpp"
#include "common/Screen.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

float mm(float v) {
    return v * shapeui::kPxPerMm;
}

/** Screen units of a rendered voltage: the range's span maps onto -1..+1. */
float screenUnits(float volts, int32_t range) {
    switch (range) {
        case shapes::RANGE_UNIPOLAR_5:
            return (volts - 2.5f) * 0.4f;
        case shapes::RANGE_UNIPOLAR_10:
            return (volts - 5.f) * 0.2f;
        case shapes::RANGE_BIPOLAR_10:
            return volts * 0.1f;
        default:
            return volts * 0.2f;
    }
}

}  // namespace

struct AubrelDisplay : shapeui::Screen {
    Aubrel* module = nullptr;
    // What is shown; a new trace is rendered only when a new frame arrived.
    std::unique_ptr<AubrelFrame> frame = std::make_unique<AubrelFrame>();
    std::array<float, 256> trace{};
    int32_t lastSerial = -1;
    bool haveFrame = false;
    // The module browser's preview: Bounce at variation 0.5.
    std::unique_ptr<shapes::AubrelEngine> preview;

    void refresh() {
        if (module) {
            const int32_t serial = module->frames.serial();
            if (serial == lastSerial) return;
            auto copy = std::make_unique<AubrelFrame>();
            if (!module->copyFrame(*copy)) return;  // torn by a write: keep the previous trace
            frame = std::move(copy);
            lastSerial = serial;
            haveFrame = true;
            float volts[256];
            frame->engine.renderCycle(volts, 256, static_cast<shapes::Treat>(frame->treat),
                                      static_cast<shapes::Range>(frame->range));
            for (int i = 0; i < 256; ++i) trace[static_cast<size_t>(i)] = screenUnits(volts[i], frame->range);
        } else if (!preview) {
            preview = std::make_unique<shapes::AubrelEngine>();
            preview->controls.variation = 0.5;
            preview->raw(0.0, 0);
            float volts[256];
            preview->renderCycle(volts, 256, shapes::TREAT_FIT, shapes::RANGE_BIPOLAR_5);
            for (int i = 0; i < 256; ++i) trace[static_cast<size_t>(i)] = volts[i] * 0.2f;
            frame->engine.activeShape = 0;
            frame->engine.built = true;
            frame->variation = 0.5f;
            frame->bpm = 120.f;
            haveFrame = true;
        }
    }

    void drawScreen(NVGcontext* vg) override {
        refresh();
        const float W = box.size.x, H = box.size.y;
        const float x0 = mm(2.f), y0 = mm(7.f), w = W - mm(4.f), h = H - mm(13.f);
        shapeui::drawGrid(vg, x0, y0, w, h);
        const AubrelFrame& f = *frame;
        const bool blinkOn = std::fmod(rack::system::getTime(), 0.5) < 0.25;

        if (auto font = shapeui::loadFont()) {
            nvgFontFaceId(vg, font->handle);
            // Title: the sounding shape, or the pending one in grey, blinking.
            const bool pending = f.pendingShape >= 0;
            std::string title = shapes::recipeName(pending ? f.pendingShape : f.engine.activeShape);
            if (title.size() > 39) title.resize(39);
            for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (!pending || blinkOn) {
                shapeui::fontSize(vg, 11.515748f);
                nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_BASELINE);
                nvgFillColor(vg, shapeui::screenColor(pending ? nvgRGB(58, 65, 72) : nvgRGB(230, 232, 235)));
                nvgText(vg, x0 + w / 2.f, H - mm(1.6f), title.c_str(), nullptr);
            }
            // Info line, right to left: speed, tempo, variation.
            shapeui::fontSize(vg, 9.744095f);
            nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_BASELINE);
            const float advance = 5.2618113f;
            float right = W - mm(2.f);
            const float baseline = mm(4.6f);
            if (f.appliedSpeed != 0 || f.speed != 0) {
                const char* label = shapes::CycleSpeed::label(f.speed);
                const bool waiting = f.speed != f.appliedSpeed;
                if (!waiting || blinkOn) {
                    nvgFillColor(vg,
                                 shapeui::screenColor(waiting ? nvgRGB(58, 65, 72) : nvgRGB(63, 198, 191)));
                    nvgText(vg, right, baseline, label, nullptr);
                }
                right -= (std::strlen(label) + 1) * advance;
            }
            char text[32];
            std::snprintf(text, sizeof text, "%.2f BPM", static_cast<double>(f.bpm));
            nvgFillColor(vg, shapeui::screenColor(nvgRGB(163, 147, 114)));
            nvgText(vg, right, baseline, text, nullptr);
            right -= (std::strlen(text) + 2) * advance;
            std::snprintf(text, sizeof text, "VAR %d%%", static_cast<int>(std::lround(f.variation * 100.0)));
            nvgFillColor(vg, shapeui::screenColor(nvgRGB(169, 156, 240)));
            nvgText(vg, right, baseline, text, nullptr);
        }

        if (!haveFrame) return;
        shapeui::TraceStyle style{nvgRGB(255, 255, 255), 0.45f, 1.f, 0.f, 0.f, 0.f, false, true, false};
        shapeui::drawTrace(vg, trace.data(), 256, x0, y0, w, h, style);
        float phase = module ? module->screenPhase.load(std::memory_order_relaxed) : 0.62f;
        phase = copperlad::finiteOr0(phase);
        shapeui::drawPlayhead(vg, x0, y0, w, h, phase, shapeui::traceAt(trace.data(), 256, phase, false));
    }
};

/** The outputs: plain ports drawn from the component library's jack image. */
struct AubrelOutputPort : rack::app::SvgPort {
    AubrelOutputPort() {
        setSvg(rack::window::Svg::load(rack::asset::system("res/ComponentLibrary/PJ301M.svg")));
    }
};

struct AubrelWidget : rack::app::ModuleWidget {
    explicit AubrelWidget(Aubrel* module) {
        using namespace rack;
        using namespace rack::componentlibrary;
        setModule(module);
        setPanel(window::Svg::load(asset::plugin(pluginInstance, "res/Aubrel.svg")));
        const float width = box.size.x;
        addChild(createWidget<ScrewBlack>(Vec(15.f, 0.f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.f, 0.f)));
        addChild(createWidget<ScrewBlack>(Vec(15.f, 365.f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.f, 365.f)));
        auto* screen = createWidget<AubrelDisplay>(mm2px(Vec(1.5f, 17.f)));
        screen->box.size = mm2px(Vec(73.43f, 44.5f));
        screen->radius = 2.f;
        screen->module = module;
        addChild(screen);

        auto at = [](float x, float y) { return mm2px(Vec(x, y)); };
        addParam(createParamCentered<TL1105>(at(87.79f, 31.6f), module, Aubrel::PREV_SHAPE_PARAM));
        addParam(createParamCentered<TL1105>(at(94.39f, 31.6f), module, Aubrel::NEXT_SHAPE_PARAM));
        addInput(createInputCentered<PJ301MPort>(at(105.64f, 31.6f), module, Aubrel::SHAPE_INPUT));
        addParam(createParamCentered<RoundBlackKnob>(at(85.343f, 51.3f), module, Aubrel::VARIATION_PARAM));
        addInput(createInputCentered<PJ301MPort>(at(96.468f, 51.3f), module, Aubrel::VARIATION_INPUT));
        addParam(createParamCentered<Trimpot>(at(107.343f, 51.3f), module, Aubrel::VARIATION_AMOUNT_PARAM));
        const float columns[5] = {12.884f, 35.652f, 58.42f, 81.188f, 103.956f};
        for (int k = 0; k < 5; ++k) {
            const Aubrel::Trimmed& row = Aubrel::kTrimmed[static_cast<size_t>(k + 1)];
            addParam(createParamCentered<RoundBlackKnob>(at(columns[k], 76.868f), module, row.knob));
            addParam(createParamCentered<Trimpot>(at(columns[k], 85.779f), module, row.amount));
            addInput(createInputCentered<PJ301MPort>(at(columns[k], 94.312f), module, row.input));
        }
        addParam(createParamCentered<RoundBlackKnob>(at(10.261f, 110.6f), module, Aubrel::TEMPO_PARAM));
        addInput(createInputCentered<PJ301MPort>(at(20.761f, 110.6f), module, Aubrel::CLOCK_INPUT));
        addParam(createParamCentered<VCVButton>(at(31.788f, 110.6f), module, Aubrel::RESET_PARAM));
        addInput(createInputCentered<PJ301MPort>(at(40.288f, 110.6f), module, Aubrel::RESET_INPUT));
        addParam(createParamCentered<TL1105>(at(54.814f, 107.692f), module, Aubrel::HALF_SPEED_PARAM));
        addParam(createParamCentered<VCVButton>(at(63.514f, 107.692f), module, Aubrel::SPEED_X1_PARAM));
        addParam(createParamCentered<TL1105>(at(72.214f, 107.692f), module, Aubrel::DOUBLE_SPEED_PARAM));
        addInput(createInputCentered<PJ301MPort>(at(53.514f, 115.892f), module, Aubrel::HALF_SPEED_INPUT));
        addInput(createInputCentered<PJ301MPort>(at(73.514f, 115.892f), module, Aubrel::DOUBLE_SPEED_INPUT));
        addOutput(
            createOutputCentered<AubrelOutputPort>(at(92.702f, 110.6f), module, Aubrel::END_OF_CYCLE_OUTPUT));
        addOutput(createOutputCentered<AubrelOutputPort>(at(106.029f, 110.6f), module, Aubrel::MAIN_OUTPUT));
    }

    void appendContextMenu(rack::ui::Menu* menu) override {
        auto* m = dynamic_cast<Aubrel*>(module);
        if (!m) return;
        auto choice = [](const char* text, std::vector<std::string> labels, std::atomic<bool>* option,
                         bool firstMeans) {
            return rack::createIndexSubmenuItem(
                text, std::move(labels),
                [option, firstMeans] { return option->load() == firstMeans ? 0u : 1u; },
                [option, firstMeans](size_t i) { option->store(i == 0 ? firstMeans : !firstMeans); });
        };
        menu->addChild(new rack::ui::MenuSeparator);
        shapeui::appendSettingsMenu(menu, m, &m->settings);
        menu->addChild(
            choice("CV and feedback", {"Continuous", "Sample once per cycle"}, &m->cvPerCycle, false));
        menu->addChild(
            choice("Shape changes", {"Immediately", "At end of cycle"}, &m->shapeAtCycleEnd, false));
        menu->addChild(
            choice("Speed changes", {"Immediately", "At end of cycle"}, &m->speedAtCycleEnd, false));
        menu->addChild(choice("Reset", {"On clock pulse", "Immediately"}, &m->resetOnPulse, true));
        menu->addChild(rack::createBoolMenuItem(
            "One-shot on Reset", "", [m] { return m->oneShot.load(); }, [m](bool on) { m->oneShot = on; }));
        menu->addChild(rack::createIndexSubmenuItem(
            "Idle output", {"Last value", "First value", "0 V"},
            [m] { return static_cast<size_t>(m->idleOutput.load()); },
            [m](size_t i) { m->idleOutput.store(static_cast<int32_t>(std::min<size_t>(i, 2))); }));
    }
};

rack::plugin::Model* modelAubrel = rack::createModel<Aubrel, AubrelWidget>("Aubrel");
