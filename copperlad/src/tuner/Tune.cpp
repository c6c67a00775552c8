#include "tuner/Tune.hpp"

#include "common/Finite.hpp"
#include "common/TableIndex.hpp"
#include "common/Screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace rack;

Tune::Tune() {
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    configSwitch(SCOPE_WIDTH_PARAM, 0.f, 5.f, 0.f, "Scope width",
                 {"2 cycles", "4 cycles", "6 cycles", "8 cycles", "10 cycles", "12 cycles"});
    configInput(AUDIO_INPUT, "Audio");
    configOutput(FREQUENCY_OUTPUT, "Frequency (V/oct)");
    configOutput(AUDIO_OUTPUT, "Audio");
    configBypass(AUDIO_INPUT, AUDIO_OUTPUT);
    for (auto& s : scope) s.store(0.f, std::memory_order_relaxed);
    engine::Engine* engine = contextGet() ? contextGet()->engine : nullptr;
    configure(engine ? engine->getSampleRate() : 48000.f);
}

void Tune::configure(float sampleRate) {
    sampleRate_ = sampleRate;
    trackers_.configure(sampleRate);
    applySkip();
}

void Tune::applySkip() {
    const int32_t skip = std::max(0, analysisSkip.load(std::memory_order_relaxed));
    for (DecimatedFrequencyTracker* t : {&trackers_.audio, &trackers_.slow, &trackers_.high}) t->skip = skip;
}

void Tune::onSampleRateChange(const SampleRateChangeEvent& e) {
    configure(e.sampleRate);
}

void Tune::process(const ProcessArgs& args) {
    (void)args;
    Input& in = inputs[AUDIO_INPUT];
    Output& thru = outputs[AUDIO_OUTPUT];
    if (thru.getChannels() > 0) {
        const int n = std::clamp(in.getChannels(), 1, engine::PORT_MAX_CHANNELS);
        thru.setChannels(n);
        for (int c = 0; c < n; ++c) thru.setVoltage(in.getVoltage(c), c);
    }

    const bool tick = ++tickCounter_ > 99;
    if (tick) {
        tickCounter_ = 0;
        connected_ = in.getChannels() > 0;
        cycles_ = (std::round(params[SCOPE_WIDTH_PARAM].getValue()) + 1.f) * 2.f;
        applySkip();
    }
    float x = 0.f;
    if (connected_) {
        // The 0.05 V offset puts the scope's zero-crossing trigger at +0.05 V.
        x = in.getVoltage(0) - 0.05f;
        x = copperlad::clampNaNOr(x, -10.f, 10.f, 0.f);
    }
    const float f = trackers_.push(x);
    if (tick) {
        outputs[FREQUENCY_OUTPUT].setVoltage(f > 0.f ? std::log2(f * 0.0038222559f) : 0.f);
        displayFrequency.store(f, std::memory_order_relaxed);
    }
    sweepScope(x, f);
}

void Tune::sweepScope(float x, float f) {
    const bool rising = previousSample_ < 0.f && x >= 0.f;
    if (f > 0.f) phaseStep_ = f / (sampleRate_ * cycles_);
    phase_ += phaseStep_;
    bool restart = false;
    if (phase_ >= 1.f) {
        phase_ -= 1.f;
        waiting_ = true;
        if (rising) {
            phase_ = 0.f;
            restart = true;
        } else if (phase_ > 0.5f) {
            restart = true;
        }
    } else if (rising) {
        if (waiting_ || phase_ > 1.f - 0.15f / cycles_) {
            phase_ = 0.f;
            restart = true;
        }
    } else if (waiting_ && phase_ > 0.5f) {
        restart = true;
    }
    if (restart) waiting_ = false;
    previousSample_ = x;

    const float step = f > 0.f ? static_cast<float>(kScopeSize) * f / (cycles_ * sampleRate_) : 1.f;
    if (restart) {
        sweeping_ = true;
        lastIndex_ = 0;
        position_ = step;
    } else if (sweeping_) {
        position_ += step;
    } else {
        return;
    }
    position_ = std::min(position_, static_cast<float>(kScopeSize));
    const int index = copperlad::tableIndex(position_, kScopeSize - 1);
    const float value = 0.5f * x;
    const float from = scope[lastIndex_].load(std::memory_order_relaxed);
    for (int i = lastIndex_ + 1; i < index; ++i)
        scope[i].store(from + (value - from) * static_cast<float>(i - lastIndex_) /
                                  static_cast<float>(index - lastIndex_),
                       std::memory_order_relaxed);
    scope[index].store(value, std::memory_order_relaxed);
    lastIndex_ = index;
}

json_t* Tune::dataToJson() {
    json_t* root = json_object();
    json_object_set_new(root, "analysisSkip", json_integer(analysisSkip.load(std::memory_order_relaxed)));
    return root;
}

void Tune::dataFromJson(json_t* root) {
    const json_t* j = json_object_get(root, "analysisSkip");
    const json_int_t v = json_is_integer(j) ? json_integer_value(j) : 1;
    analysisSkip.store(v == 0 || v == 1 || v == 3 ? static_cast<int32_t>(v) : 1, std::memory_order_relaxed);
}

TuneNote TuneNote::of(float frequency) {
    static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    TuneNote t{};
    t.note = 12.f * std::log2(frequency * 0.0022727272f) + 69.f;
    t.nearest = static_cast<int>(std::round(t.note));
    t.cents = static_cast<int>(std::round((t.note - static_cast<float>(t.nearest)) * 100.f));
    t.name = kNames[(t.nearest + 1200) % 12];
    t.octave = (t.nearest + 1200) / 12 - 101;
    return t;
}

namespace {

float px(float mm) {
    return mm * shapeui::kPxPerMm;
}

void fillRect(NVGcontext* vg, float x, float y, float w, float h, NVGcolor c) {
    nvgBeginPath(vg);
    nvgRect(vg, px(x), px(y), px(w), px(h));
    nvgFillColor(vg, shapeui::screenColor(c));
    nvgFill(vg);
}

struct TuneReadout : shapeui::Screen {
    Tune* module = nullptr;

    void drawScreen(NVGcontext* vg) override {
        const float w = box.size.x / shapeui::kPxPerMm;
        const float f = module ? module->displayFrequency.load(std::memory_order_relaxed) : 440.f;
        const NVGcolor dim = nvgRGB(152, 161, 171), bright = nvgRGB(230, 232, 235);
        const float s = (w - 6.48f) / 10.f;
        fillRect(vg, 3.24f, 33.85f, w - 6.48f, 0.3f, dim);
        for (int i = -5; i <= 5; ++i) {
            const float x = w / 2.f - 0.15f + static_cast<float>(i) * s;
            if (i == 0)
                fillRect(vg, x, 31.8f, 0.3f, 4.4f, bright);
            else if (i == 5 || i == -5)
                fillRect(vg, x, 32.6f, 0.3f, 2.8f, dim);
            else
                fillRect(vg, x, 33.2f, 0.3f, 1.6f, dim);
        }
        std::shared_ptr<window::Font> font = shapeui::loadFont();
        if (font && font->handle >= 0) nvgFontFaceId(vg, font->handle);
        auto text = [&](float x, float y, float size, int align, NVGcolor c, const char* t) {
            shapeui::fontSize(vg, px(size));
            nvgTextAlign(vg, align | NVG_ALIGN_BASELINE);
            nvgFillColor(vg, shapeui::screenColor(c));
            nvgText(vg, px(x), px(y), t, nullptr);
        };
        if (!(f > 0.0001f)) {
            text(3.24f, 18.6f, 18.6f, NVG_ALIGN_LEFT, nvgRGB(58, 65, 72), "--");
            return;
        }
        const TuneNote note = TuneNote::of(f);
        const NVGcolor accent = std::abs(note.cents) <= 2 ? nvgRGB(111, 220, 122) : nvgRGB(255, 157, 60);
        char buf[32];
        text(3.24f, 18.6f, 18.6f, NVG_ALIGN_LEFT, bright, note.name);
        std::snprintf(buf, sizeof buf, "%d", note.octave);
        text(3.64f + 10.044f * static_cast<float>(std::strlen(note.name)), 18.6f, 9.3f, NVG_ALIGN_LEFT, dim,
             buf);
        std::snprintf(buf, sizeof buf, "%.1f Hz", f);
        text(w - 3.24f, 18.6f, 4.4f, NVG_ALIGN_RIGHT, dim, buf);
        if (note.cents == 0)
            std::snprintf(buf, sizeof buf, "0");
        else
            std::snprintf(buf, sizeof buf, "%+d", note.cents);
        text(w - 3.24f, 10.8f, 7.f, NVG_ALIGN_RIGHT, accent, buf);
        const float marker =
            w / 2.f - 0.5f + (s / 10.f) * (note.note - static_cast<float>(note.nearest)) * 100.f;
        fillRect(vg, marker, 31.4f, 1.f, 5.2f, accent);
    }
};

struct TuneScope : shapeui::Screen {
    Tune* module = nullptr;

    void drawScreen(NVGcontext* vg) override {
        const float w = box.size.x / shapeui::kPxPerMm;
        const float h = box.size.y / shapeui::kPxPerMm;
        fillRect(vg, 1.f, (h - 0.2f) / 2.f, w - 2.f, 0.2f, nvgRGB(58, 65, 72));
        std::array<float, 254> values{};
        if (!module) {
            for (int k = 0; k < 254; ++k) values[k] = 0.5f * std::sin(0.049669452f * static_cast<float>(k));
        } else if (module->displayFrequency.load(std::memory_order_relaxed) >= 0.f) {
            for (int k = 0; k < 254; ++k)
                values[k] = module->scope[4 * (k + 1)].load(std::memory_order_relaxed) * 0.2f;
        }
        const shapeui::TraceStyle style{nvgRGB(94, 200, 255), 0.45f, 1.f, 0.f, 0.f, 0.f, false, false, false};
        shapeui::drawTrace(vg, values.data(), 254, px(1.f), 0.f, px(w - 2.f), px(h), style);
    }
};

}  // namespace

struct TuneWidget : app::ModuleWidget {
    explicit TuneWidget(Tune* module) {
        setModule(module);
        setPanel(window::Svg::load(asset::plugin(pluginInstance, "res/Tune.svg")));
        const float width = box.size.x;
        addChild(createWidget<ScrewBlack>(Vec(15.f, 0.f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.f, 0.f)));
        addChild(createWidget<ScrewBlack>(Vec(15.f, 365.f)));
        addChild(createWidget<ScrewBlack>(Vec(width - 30.f, 365.f)));
        auto* readout = createWidget<TuneReadout>(mm2px(Vec(3.48f, 14.f)));
        readout->box.size = mm2px(Vec(54.f, 40.5f));
        readout->radius = 2.f;
        readout->module = module;
        addChild(readout);
        auto* scopeScreen = createWidget<TuneScope>(mm2px(Vec(3.48f, 56.5f)));
        scopeScreen->box.size = mm2px(Vec(54.f, 40.5f));
        scopeScreen->radius = 2.f;
        scopeScreen->module = module;
        addChild(scopeScreen);
        addInput(createInputCentered<PJ301MPort>(mm2px(Vec(8.745f, 109.f)), module, Tune::AUDIO_INPUT));
        addParam(createParamCentered<RoundBlackSnapKnob>(mm2px(Vec(23.235f, 109.f)), module,
                                                         Tune::SCOPE_WIDTH_PARAM));
        addOutput(
            createOutputCentered<PJ301MPort>(mm2px(Vec(37.725f, 109.f)), module, Tune::FREQUENCY_OUTPUT));
        addOutput(createOutputCentered<PJ301MPort>(mm2px(Vec(52.215f, 109.f)), module, Tune::AUDIO_OUTPUT));
    }

    void appendContextMenu(ui::Menu* menu) override {
        auto* m = dynamic_cast<Tune*>(module);
        if (!m) return;
        menu->addChild(new ui::MenuSeparator);
        menu->addChild(createIndexSubmenuItem(
            "Analysis speed", {"Precise: faster lock, more CPU", "Balanced", "Light: slower lock, less CPU"},
            [m]() -> size_t {
                const int32_t skip = m->analysisSkip.load(std::memory_order_relaxed);
                return skip == 0 ? 0 : (skip == 3 ? 2 : 1);
            },
            [m](size_t i) {
                if (i < Tune::kSkipChoices.size())
                    m->analysisSkip.store(Tune::kSkipChoices[i], std::memory_order_relaxed);
            }));
    }
};

Model* modelTune = createModel<Tune, TuneWidget>("Tune");
