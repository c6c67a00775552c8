// Quillow's panel: the faceplate, controls, the take screen and the context menu.
#include "plugin.hpp"
#include "common/Finite.hpp"
#include "recorders/Quillow.hpp"
#include "common/Screen.hpp"
#include "common/Settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace recorders {

using copperlad::finiteOr0;

namespace {

using rack::math::Vec;

struct RecordLight : rack::componentlibrary::TGrayModuleLightWidget<> {
    RecordLight() { addBaseColor(nvgRGB(255, 95, 149)); }
};

NVGcolor onScreen(NVGcolor c) {
    return shapeui::screenColor(c);
}

NVGcolor withAlpha(NVGcolor c, float alpha) {
    c.a = alpha;
    return c;
}

float mm(float v) {
    return v * shapeui::kPxPerMm;
}

/** drawTrace maps the colour to the screen itself. */
shapeui::TraceStyle traceStyle(NVGcolor color, float width) {
    return {color, width, 1.f, 0.f, 0.f, 0.f, false, false, false};
}

/** The module browser's picture of a take. */
QuillowFrame buildPreviewFrame() {
    QuillowFrame f;
    for (int i = 0; i < QuillowFrame::kColumns; ++i) {
        double t = i / 255.0;
        double base = i <= 114 ? 0.6 * (1.0 - std::cos(0.027377714518628093 * i)) : 1.1999999999999977;
        double bump = 8.333333333333334 * (t - 0.55);
        double dip = 16.666666666666668 * (t - 0.8);
        double value = 5.0 * (base - 0.55 + 0.04 * std::sin(97.0 * t) + 0.03 * std::sin(211.0 * t + 1.0) +
                              0.18 * std::sin(43.9822998046875 * t) * std::exp(-(bump * bump)) -
                              0.9 * std::exp(-(dip * dip)));
        f.raw[i] = static_cast<float>(value);
    }
    for (int i = 0; i < QuillowFrame::kColumns; ++i) {
        double sum = 0.0;
        for (int k = -4; k <= 4; ++k) sum += f.raw[std::clamp(i + k, 0, 255)];
        f.shown[i] = static_cast<float>(sum / 9.0);
    }
    f.empty = false;
    f.bars = 4.f;
    f.seconds = 8.f;
    f.modified = true;
    f.smoothMs = 40.f;
    f.playhead = 0.62f;
    return f;
}

/** Each run of finite values from `first` to `last` as one line (gaps where nothing is recorded). */
void drawRuns(NVGcontext* vg, const float* values, int first, int last, float x0, float y0, float w, float h,
              const shapeui::TraceStyle& style) {
    int i = first;
    while (i <= last) {
        while (i <= last && !std::isfinite(values[i])) ++i;
        int start = i;
        while (i <= last && std::isfinite(values[i])) ++i;
        int count = i - start;
        if (count >= 2)
            shapeui::drawTrace(vg, values + start, count, x0 + start * w / 255.f, y0, (count - 1) * w / 255.f,
                               h, style);
    }
}

}  // namespace

struct QuillowDisplay : shapeui::Screen {
    Quillow* module = nullptr;
    QuillowFrame previewFrame;
    QuillowFrame lastFrame;
    bool previewBuilt = false;
    int lastLengthIndex = -1;
    double lengthShownUntil = 0.0;

    void drawScreen(NVGcontext* vg) override;
    void drawText(NVGcontext* vg, const QuillowFrame& f, float x0, float width, bool blink, double time);

  private:
    /** The plot's corner and size, in pixels. */
    struct Plot {
        float x0, y0, w, h;
    };
    /** A part of the take, 0..1, being recorded. */
    struct Range {
        float a, b;
    };
    QuillowFrame currentFrame();
    static void drawBarLines(NVGcontext* vg, const QuillowFrame& f, const Plot& plot, float bottom);
    static void verticalSpan(const QuillowFrame& f, float& centre, float& half);
    static int recordedRanges(const QuillowFrame& f, std::array<Range, 2>& ranges);
    static void drawTraces(NVGcontext* vg, const QuillowFrame& f, const Plot& plot, const float* raw,
                           const float* shown, const std::array<Range, 2>& ranges, int rangeCount);
    /** The trace's value under the playhead at p (0..1). */
    static float traceValueAt(const float* trace, float p);
    static void drawPlayheadMark(NVGcontext* vg, const QuillowFrame& f, const Plot& plot, const float* trace);
};

void QuillowDisplay::drawScreen(NVGcontext* vg) {
    const QuillowFrame f = currentFrame();
    const double time = rack::system::getTime();
    const float W = box.size.x, H = box.size.y;
    const Plot plot{mm(2.f), mm(7.f), W - mm(4.f), H - mm(13.f)};
    shapeui::drawGrid(vg, plot.x0, plot.y0, plot.w, plot.h);
    if (!f.empty) drawBarLines(vg, f, plot, H - mm(6.f));

    // The traces scaled so that the larger of the range and the take fills the screen.
    float centre = f.unipolar ? 5.f : 0.f, half = 5.f;
    if (!f.empty) verticalSpan(f, centre, half);
    std::array<float, QuillowFrame::kColumns> raw, shown;
    for (int i = 0; i < QuillowFrame::kColumns; ++i) {
        raw[i] = (f.raw[i] - centre) / half;
        shown[i] = (f.shown[i] - centre) / half;
    }

    if (auto font = shapeui::loadFont()) {
        nvgFontFaceId(vg, font->handle);
        drawText(vg, f, plot.x0, plot.w, std::fmod(time, 0.5) < 0.25, time);
    }

    std::array<Range, 2> ranges{};
    const int rangeCount = module && !f.empty && f.recording ? recordedRanges(f, ranges) : 0;
    for (int k = 0; k < rangeCount; ++k) {
        nvgBeginPath(vg);
        nvgRect(vg, plot.x0 + ranges[k].a * plot.w, plot.y0, (ranges[k].b - ranges[k].a) * plot.w, plot.h);
        nvgFillColor(vg, onScreen(withAlpha(nvgRGB(255, 95, 149), 0.12f)));
        nvgFill(vg);
    }
    drawTraces(vg, f, plot, raw.data(), shown.data(), ranges, rangeCount);
    drawPlayheadMark(vg, f, plot, f.recording ? raw.data() : shown.data());
}

QuillowFrame QuillowDisplay::currentFrame() {
    QuillowFrame f;
    if (module) {
        // Until the first frame arrives, and when a copy finds the frame being written, the last
        // frame stays on screen.
        if (module->frame.written()) module->frame.read(lastFrame);
        f = lastFrame;
        f.playhead = module->livePlayhead.load();
    } else {
        if (!previewBuilt) {
            previewFrame = buildPreviewFrame();
            previewBuilt = true;
        }
        f = previewFrame;
    }
    f.playhead = finiteOr0(f.playhead);
    return f;
}

void QuillowDisplay::drawBarLines(NVGcontext* vg, const QuillowFrame& f, const Plot& plot, float bottom) {
    if (!(f.sync && f.bars > 1.5f && f.bars <= 16.5f)) return;
    int n = static_cast<int>(std::round(f.bars));
    for (int k = 1; k < n; ++k) {
        float x = plot.x0 + k * plot.w / n;
        nvgBeginPath(vg);
        nvgMoveTo(vg, x, plot.y0);
        nvgLineTo(vg, x, bottom);
        nvgStrokeWidth(vg, mm(0.12f));
        nvgStrokeColor(vg, onScreen(nvgRGB(29, 34, 39)));
        nvgStroke(vg);
    }
}

void QuillowDisplay::verticalSpan(const QuillowFrame& f, float& centre, float& half) {
    float low = f.unipolar ? 0.f : -5.f, high = f.unipolar ? 10.f : 5.f;
    for (int i = 0; i < QuillowFrame::kColumns; ++i) {
        for (float v : {f.raw[i], f.shown[i]}) {
            if (!std::isfinite(v)) continue;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    centre = (high + low) / 2.f;
    half = (high - low) / 2.f;
}

int QuillowDisplay::recordedRanges(const QuillowFrame& f, std::array<Range, 2>& ranges) {
    float a = std::clamp(f.rangeStart, 0.f, 1.f), b = std::clamp(f.rangeEnd, 0.f, 1.f);
    if (f.reverse && f.state == recorders::Q_PUNCHING) std::swap(a, b);
    // A range across the loop's end is drawn as its two pieces.
    if (a > b) {
        ranges[0] = {a, 1.f};
        ranges[1] = {0.f, b};
        return 2;
    }
    ranges[0] = {a, b};
    return 1;
}

void QuillowDisplay::drawTraces(NVGcontext* vg, const QuillowFrame& f, const Plot& plot, const float* raw,
                                const float* shown, const std::array<Range, 2>& ranges, int rangeCount) {
    const float x0 = plot.x0, y0 = plot.y0, w = plot.w, h = plot.h;
    if (f.empty) {
        shapeui::drawTrace(vg, shown, QuillowFrame::kColumns, x0, y0, w, h,
                           traceStyle(nvgRGB(255, 255, 255), 0.45f));
        return;
    }
    drawRuns(vg, raw, 0, 255, x0, y0, w, h, traceStyle(withAlpha(nvgRGB(152, 161, 171), 0.45f), 0.2f));
    drawRuns(vg, shown, 0, 255, x0, y0, w, h, traceStyle(nvgRGB(255, 255, 255), 0.45f));
    for (int k = 0; k < rangeCount; ++k) {
        int first = std::clamp(static_cast<int>(std::floor(ranges[k].a * 255.f)), 0, 255);
        int last = std::clamp(static_cast<int>(std::ceil(ranges[k].b * 255.f)), 0, 255);
        drawRuns(vg, raw, first, last, x0, y0, w, h, traceStyle(nvgRGB(255, 95, 149), 0.45f));
    }
}

float QuillowDisplay::traceValueAt(const float* trace, float p) {
    const int i = std::min(static_cast<int>(std::floor(p * 255.f)), 254);
    const float frac = p * 255.f - i;
    const bool here = std::isfinite(trace[i]), next = std::isfinite(trace[i + 1]);
    if (here && next) return trace[i] + (trace[i + 1] - trace[i]) * frac;
    if (here) return trace[i];
    if (next && frac >= 0.5f) return trace[i + 1];
    // In a gap: the nearest recorded value before the playhead, else after it.
    for (int k = i; k >= 0; --k)
        if (std::isfinite(trace[k])) return trace[k];
    for (int k = i + 1; k < QuillowFrame::kColumns; ++k)
        if (std::isfinite(trace[k])) return trace[k];
    return 0.f;
}

void QuillowDisplay::drawPlayheadMark(NVGcontext* vg, const QuillowFrame& f, const Plot& plot,
                                      const float* trace) {
    const float p = std::clamp(f.playhead, 0.f, 1.f);
    const float value = traceValueAt(trace, p);
    shapeui::drawPlayhead(vg, plot.x0, plot.y0, plot.w, plot.h, p, value);
    if (!f.recording) return;
    nvgBeginPath(vg);
    nvgCircle(vg, plot.x0 + plot.w * p, plot.y0 + plot.h / 2.f - plot.h / 2.f * std::clamp(value, -1.f, 1.f),
              mm(0.7f));
    nvgFillColor(vg, onScreen(nvgRGB(255, 95, 149)));
    nvgFill(vg);
}

void QuillowDisplay::drawText(NVGcontext* vg, const QuillowFrame& f, float x0, float width, bool blink,
                              double time) {
    const float H = box.size.y;
    std::string title;
    bool bright = true;
    if (f.pendingLoad && module) {
        title = blink ? recorders::screenText(module->cycleEndName.get(), 18) : "";
        bright = false;
    } else if (f.empty) {
        title = "EMPTY";
    } else {
        std::string name(f.name.data(), strnlen(f.name.data(), f.name.size()));
        title = recorders::screenText(name, 18);
        if (title.empty()) title = "NEW TAKE";
        if (f.modified) title += "*";
    }
    std::string right = std::string(f.loop ? "LOOP" : "ONCE") + "  " + quillowSpeedText(f.speedRatio);

    std::string state;
    switch (f.state) {
        case recorders::Q_RECORDING:
            state = "REC";
            break;
        case recorders::Q_PUNCHING:
            state = "PUNCH";
            break;
        case recorders::Q_ARMED:
        case recorders::Q_PUNCH_ARMED:
        case recorders::Q_CUED:
            state = blink ? "ARMED" : "";
            break;
        default:
            if (module && module->message.showing(time)) {
                title = module->message.text();
                bright = true;
            }
            break;
    }

    nvgFillColor(vg, onScreen(nvgRGB(63, 198, 191)));
    shapeui::fontSize(vg, mm(3.3f));
    nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_BASELINE);
    nvgText(vg, x0 + width, mm(4.6f), right.c_str(), nullptr);

    int fits = std::max(0, static_cast<int>((width - right.size() * mm(1.782f) - mm(1.5f)) / mm(2.106f)));
    if (static_cast<int>(title.size()) > fits) title.resize(static_cast<size_t>(fits));
    shapeui::fontSize(vg, mm(3.9f));
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
    nvgFillColor(vg, onScreen(bright ? nvgRGB(230, 232, 235) : nvgRGB(58, 65, 72)));
    nvgText(vg, x0, mm(4.6f), title.c_str(), nullptr);

    shapeui::fontSize(vg, mm(3.3f));
    if (!state.empty()) {
        nvgFillColor(vg, onScreen(nvgRGB(255, 95, 149)));
        nvgText(vg, x0, H - mm(2.f), state.c_str(), nullptr);
    } else {
        nvgFillColor(vg, onScreen(nvgRGB(169, 156, 240)));
        nvgText(vg, x0, H - mm(2.f), f.cvInput ? "IN: CV" : "IN: KNOB", nullptr);
    }

    const int index = std::clamp(f.lengthIndex, 0, 6);
    if (index != lastLengthIndex) {
        if (lastLengthIndex != -1) lengthShownUntil = time + 2.0;
        lastLengthIndex = index;
    }
    char text[64];
    if (f.sync) {
        double bars = f.empty || time < lengthShownUntil ? recorders::kLengthBars[index] : f.bars;
        if (bars < 0.999999999)
            std::snprintf(text, sizeof text, "1/%d BAR", static_cast<int>(std::round(1.0 / bars)));
        else
            std::snprintf(text, sizeof text, "%d %s", static_cast<int>(std::round(bars)),
                          std::round(bars) == 1.0 ? "BAR" : "BARS");
        std::string length = text;
        std::snprintf(text, sizeof text, "  %.2f BPM", f.tempo);
        length += text;
        std::snprintf(text, sizeof text, "%s", length.c_str());
    } else if (f.empty) {
        std::snprintf(text, sizeof text, "FREE");
    } else {
        std::snprintf(text, sizeof text, "%.1f S", f.seconds);
    }
    nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_BASELINE);
    nvgFillColor(vg, onScreen(nvgRGB(163, 147, 114)));
    nvgText(vg, x0 + width, H - mm(2.f), text, nullptr);
}

struct QuillowWidget : rack::app::ModuleWidget {
    explicit QuillowWidget(Quillow* module) {
        using namespace rack;
        using namespace rack::componentlibrary;
        setModule(module);
        setPanel(window::Svg::load(asset::plugin(pluginInstance, "res/Quillow.svg")));
        const float width = box.size.x;
        addChild(createWidget<ScrewBlack>(Vec(15.f, 0.f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.f, 0.f)));
        addChild(createWidget<ScrewBlack>(Vec(15.f, 365.f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.f, 365.f)));
        auto* screen = createWidget<QuillowDisplay>(mm2px(Vec(1.5f, 17.f)));
        screen->box.size = mm2px(Vec(62.88f, 47.16f));
        screen->radius = 2.f;
        screen->module = module;
        addChild(screen);

        using RecordBezel = LightButton<VCVBezel, VCVBezelLight<RecordLight>>;
        auto at = [](float x, float y) { return mm2px(Vec(x, y)); };
        addParam(createParamCentered<RoundBlackKnob>(at(10.75f, 77.66f), module, Quillow::TEMPO_PARAM));
        addInput(createInputCentered<PJ301MPort>(at(21.25f, 77.66f), module, Quillow::CLOCK_INPUT));
        addParam(createParamCentered<RoundBlackSnapKnob>(at(38.765f, 77.66f), module, Quillow::LENGTH_PARAM));
        addParam(createLightParamCentered<RecordBezel>(at(11.75f, 94.15f), module, Quillow::RECORD_PARAM,
                                                       Quillow::RECORD_LIGHT));
        addInput(createInputCentered<PJ301MPort>(at(20.25f, 94.15f), module, Quillow::RECORD_INPUT));
        addParam(createLightParamCentered<RecordBezel>(at(34.515f, 94.15f), module, Quillow::PUNCH_PARAM,
                                                       Quillow::PUNCH_LIGHT));
        addInput(createInputCentered<PJ301MPort>(at(43.015f, 94.15f), module, Quillow::PUNCH_INPUT));
        addParam(createParamCentered<CKSS>(at(56.68f, 83.51f), module, Quillow::TIME_PARAM));
        addParam(createParamCentered<RoundBigBlackKnob>(at(26.74f, 112.93f), module, Quillow::GESTURE_PARAM));
        addInput(createInputCentered<PJ301MPort>(at(42.74f, 112.93f), module, Quillow::CV_INPUT));
        addParam(createParamCentered<CKSS>(at(74.08f, 83.51f), module, Quillow::PLAY_PARAM));
        addParam(createParamCentered<TL1105>(at(77.08f, 28.275f), module, Quillow::PREV_FILE_PARAM));
        addParam(createParamCentered<VCVButton>(at(85.78f, 28.275f), module, Quillow::SAVE_PARAM));
        addParam(createParamCentered<TL1105>(at(94.48f, 28.275f), module, Quillow::NEXT_FILE_PARAM));
        addInput(createInputCentered<PJ301MPort>(at(77.08f, 38.275f), module, Quillow::PREV_FILE_INPUT));
        addInput(createInputCentered<PJ301MPort>(at(94.48f, 38.275f), module, Quillow::NEXT_FILE_INPUT));
        addParam(createParamCentered<RoundBlackKnob>(at(77.08f, 55.315f), module, Quillow::SPEED_PARAM));
        addParam(createParamCentered<RoundBlackKnob>(at(94.48f, 55.315f), module, Quillow::SMOOTH_PARAM));
        addInput(createInputCentered<PJ301MPort>(at(77.08f, 67.315f), module, Quillow::SPEED_INPUT));
        addInput(createInputCentered<PJ301MPort>(at(94.48f, 67.315f), module, Quillow::SMOOTH_INPUT));
        addParam(createParamCentered<VCVButton>(at(85.78f, 82.605f), module, Quillow::TRIGGER_PARAM));
        addParam(createLightParamCentered<LightButton<VCVButton, MediumSimpleLight<WhiteLight>>>(
            at(97.48f, 82.605f), module, Quillow::REVERSE_PARAM, Quillow::REVERSE_LIGHT));
        addInput(createInputCentered<PJ301MPort>(at(85.78f, 92.605f), module, Quillow::TRIGGER_INPUT));
        addInput(createInputCentered<PJ301MPort>(at(97.48f, 92.605f), module, Quillow::REVERSE_INPUT));
        addOutput(
            createOutputCentered<PJ301MPort>(at(83.085f, 111.105f), module, Quillow::END_OF_CYCLE_OUTPUT));
        addOutput(createOutputCentered<PJ301MPort>(at(96.95f, 111.105f), module, Quillow::MAIN_OUTPUT));
    }

    void appendContextMenu(rack::ui::Menu* menu) override {
        auto* m = dynamic_cast<Quillow*>(module);
        if (!m) return;
        using rack::createIndexSubmenuItem;
        auto indexItem = [](const char* text, std::vector<std::string> labels,
                            std::atomic<int32_t>* setting) {
            return createIndexSubmenuItem(
                text, std::move(labels), [setting] { return static_cast<size_t>(setting->load()); },
                [setting](size_t i) { setting->store(static_cast<int32_t>(i)); });
        };
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(indexItem("Knob range", {"+-5 V", "0-10 V"}, &m->knobRange));
        menu->addChild(indexItem("Record buttons", {"Latch", "Press"}, &m->recordButtons));
        menu->addChild(createIndexSubmenuItem(
            "Reverse button", {"Latch", "Press"},
            [m] { return static_cast<size_t>(m->reverseButton.load()); },
            [m](size_t i) {
                if (static_cast<int32_t>(i) != m->reverseButton.load()) m->reversed = false;
                m->reverseButton = static_cast<int32_t>(i);
            }));
        menu->addChild(indexItem("Start recording (Free)", {"On press", "On first movement"}, &m->startOn));
        menu->addChild(indexItem("Idle output", {"Last value", "First value", "0 V"}, &m->idleOutput));
        menu->addChild(createIndexSubmenuItem(
            "File changes", {"Immediately", "At end of cycle"},
            [m] { return m->fileAtCycleEnd.load() ? 1u : 0u; },
            [m](size_t i) {
                m->fileAtCycleEnd = i == 1;
                if (i == 0) {
                    int32_t waiting = recorders::SWAP_AT_CYCLE_END;
                    m->engine.swapState.compare_exchange_strong(waiting, recorders::SWAP_NOW);
                }
            }));
        menu->addChild(shapeui::createPulsesMenuItem(m, &m->pulsesPerCycle));
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(rack::createMenuItem("Open...", "", [m] {
            std::string start = m->folder.get();
            if (start.empty()) start = m->defaultFolder.get();
            m->fileDialog(OSDIALOG_OPEN, start, nullptr);
        }));
        menu->addChild(rack::createMenuItem("Save as...", "", [m] { m->saveAsRequest = 2; }));
        menu->addChild(rack::createMenuItem("Undo last take", "", [m] {
            m->engine.undoRequests.fetch_add(1);
            m->newTakeGeneration();
        }));
    }
};

}  // namespace recorders

rack::plugin::Model* modelQuillow =
    rack::createModel<recorders::Quillow, recorders::QuillowWidget>("Quillow");
