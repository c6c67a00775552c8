#include "lfo/LFOWidget.h"

#include <algorithm>
#include <cmath>

#include "BrevoQZ.h"
#include "panel/LayoutEngine.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"

namespace vlk::brevoqz_rack::lfo::ui {

using style::QZStyle;
namespace {
constexpr float k = widgets::pixelsPerMillimetre;
using Engine = layout::LayoutEngine<LFOWidget, 0, -1>;

const char* check(bool on) {
    return on ? "\u2714" : "";
}
int nearest(float v) {
    return modules::nearestInt(v);
}
struct StepEditorSwitcher : rack::widget::Widget {
    LFOWidget* lfoWidget = nullptr;
    void step() override { lfoWidget->showStepEditorIfStepSeq(); }
};

std::string shapeIsStepSeq(modules::QZModule* m, const char* stepText, const char* otherText) {
    auto* l = dynamic_cast<LFO*>(m);
    if (!l) return stepText;
    return LFO::engineShape(l->lfoStorage) == lt_stepseq ? stepText : otherText;
}
}  // namespace

LFOWidget::LFOWidget(M* module) {
    setModule(module);
    box.size = rack::math::Vec(width, height);
    addChild(new widgets::Background(box.size, "LFO x EG", "other", "EGLFO"));
    addKnobsAndSliders();
    addInputs(module);
    addDisplay(module);
    addOutputs(module);
    Engine::addModulationSection(this, M::MOD_INPUT_0, M::NUM_PARAMS, 13.78f, 0.f);
    addLCDDisplays();
    resetStyleCouplingToModule();
}

// The waveform knobs and the envelope sliders with their group labels.
void LFOWidget::addKnobsAndSliders() {
    const char* knobLabels[4] = {"RATE", "PHASE", "DEFORM", "AMP"};
    for (int c = 0; c < 4; ++c) {
        layout::LayoutItem item;
        item.type = layout::LayoutItem::KNOB9;
        item.label = knobLabels[c];
        item.id = c;
        item.xMM = 9.48f + 13.78f * c;
        item.yMM = 71.f;
        if (c == 1) {
            item.hasDynamicLabel = true;
            item.dynamicLabelFunction = [](modules::QZModule* m) -> std::string {
                auto* q = m ? m->paramQuantities[M::PHASE] : nullptr;
                return q ? rack::string::uppercase(q->getLabel()) : "PHASE";
            };
        }
        Engine::layoutItem(this, item, "LFO");
    }
    Engine::layoutItem(this, layout::LayoutItem::createGrouplabel("WAVEFORM", 9.48f, 71.f, 4, 13.78f), "LFO");
    const char* sliderLabels[6] = {"D", "A", "H", "D", "S", "R"};
    for (int i = 0; i < 6; ++i) {
        layout::LayoutItem item;
        item.type = layout::LayoutItem::SLIDER_19;
        item.label = sliderLabels[i];
        item.id = M::E_DELAY + i;
        item.xMM = 62.13f + 6.5f * i;
        item.yMM = 75.75f;
        Engine::layoutItem(this, item, "LFO");
    }
    auto* env = new widgets::GroupLabel;
    env->box = rack::math::Rect(172.38191f, 180.85629f, 118.11024f, 13.2874f);
    env->text = "ENVELOPE";
    env->setup();
    addChild(env);
}

// The gate, envelope gate, clock and phase inputs; the clock's label reads BPM in tempo mode.
void LFOWidget::addInputs(M* module) {
    const char* inputLabels[4] = {"GATE", "GATEENV", "CLOCK", "PHASE"};
    for (int c = 0; c < 4; ++c) {
        const float x = 9.48f + 13.78f * c;
        addChild(rack::createInputCentered<widgets::Port>(rack::math::Vec(x * k, 114.5f * k), module, c));
        auto* l = widgets::Label::createWithBaselineBox(rack::math::Vec((x - 6.89f) * k, 307.68604f),
                                                        rack::math::Vec(40.68898f, 14.76378f), inputLabels[c],
                                                        7.2f, QZStyle::LABEL_TEXT);
        if (c == M::CLOCK && module) {
            l->module = module;
            l->hasDynamicText = true;
            l->dynamicText = [](modules::QZModule* m) -> std::string {
                auto* lfo = dynamic_cast<M*>(m);
                return lfo && lfo->clockProc.clockStyle.load() != 0 ? "BPM" : "CLOCK";
            };
        }
        addChild(l);
    }
}

// The display: the type picker, the waveform, the step editor over it and the plot's own controls.
void LFOWidget::addDisplay(M* module) {
    auto* lcd = new widgets::LCDBackground;
    lcd->setup(rack::math::Vec(12.08506f, 25.4082f), rack::math::Vec(275.8299f, 151.75716f));
    if (!module) {
        lcd->noModuleText = "LFO x EG";
        lcd->noModuleSize = 30;
    }
    addChild(lcd);

    auto* picker = new LFOTypeWidget;
    picker->box = rack::math::Rect(15.f, 28.36095f, 270.f, 17.71654f);
    picker->module = module;
    picker->paramId = M::TYPE_SWITCH;
    picker->initParamQuantity();
    picker->setup();
    addChild(picker);

    const float wy = 46.0775f, wh = 177.16536f - 46.0775f - 17.71654f;
    waveform = new LFOWaveform;
    waveform->module = module;
    waveform->box = rack::math::Rect(15.f, wy, 270.f, wh);
    waveform->setup();
    addChild(waveform);

    stepEditor = new LFOStepWidget;
    stepEditor->module = module;
    stepEditor->box = waveform->box;
    stepEditor->setup();
    addChild(stepEditor);
    stepEditor->hide();
    stepEditorPresetMenu = [this](rack::ui::Menu* menu) { stepEditor->makeAdditionalLFOPresetMenu(menu); };
    for (auto* w : stepEditor->paramWidgets) {
        w->box.pos = w->box.pos.plus(stepEditor->box.pos);
        addChild(w);
        w->hide();
        stepEditorParamWidgets.push_back(w);
    }
    auto* switcher = new StepEditorSwitcher;
    switcher->lfoWidget = this;
    switcher->box =
        rack::math::Rect(stepEditor->box.pos.plus(stepEditor->box.size.div(2)), rack::math::Vec(0, 0));
    addChild(switcher);

    const float ly = wy + wh - 1.47638f;
    addChild(widgets::PlotAreaSwitch::create(rack::math::Vec(15.f, ly), rack::math::Vec(22.f, 14.76378f),
                                             "UNI", module, M::UNIPOLAR));
    startControl = widgets::LabeledPlotAreaControl::create(
        rack::math::Vec(40.f, ly), rack::math::Vec(42.f, 14.76378f), "START", module, M::FIRST_LOOP_POINT);
    addChild(startControl);
    startControl->hide();
    endControl = widgets::LabeledPlotAreaControl::create(
        rack::math::Vec(85.f, ly), rack::math::Vec(35.f, 14.76378f), "END", module, M::LAST_LOOP_POINT);
    addChild(endControl);
    endControl->hide();
}

// The six outputs; two trigger labels follow the shape.
void LFOWidget::addOutputs(M* module) {
    auto* backdrop = new widgets::OutputDecoration;
    backdrop->box = rack::math::Rect(172.99606f, 269.61261f, 116.88189f, 84.f);
    backdrop->setup();
    addChild(backdrop);
    const int lowerOutputs[3] = {M::OUTPUT_WAVE, M::OUTPUT_ENV, M::OUTPUT_MIX};
    const char* lowerLabels[3] = {"LFO", "EG", "LFOxEG"};
    const int upperOutputs[3] = {M::OUTPUT_TRIG_A, M::OUTPUT_TRIG_B, M::OUTPUT_EOC};
    const char* upperLabels[3] = {"TRIGA", "TRIGB", "EOC"};
    for (int j = 0; j < 3; ++j) {
        const float x = 9.48f + 13.78f * (4 + j);
        addChild(rack::createOutputCentered<widgets::Port>(rack::math::Vec(x * k, 114.5f * k), module,
                                                           lowerOutputs[j]));
        addChild(widgets::Label::createWithBaselineBox(rack::math::Vec((x - 6.89f) * k, 307.68604f),
                                                       rack::math::Vec(40.68898f, 14.76378f), lowerLabels[j],
                                                       7.2f, QZStyle::OUTPUT_LABEL_TEXT));
        addChild(rack::createOutputCentered<widgets::Port>(rack::math::Vec(x * k, 295.74805f), module,
                                                           upperOutputs[j]));
        auto* l = widgets::Label::createWithBaselineBox(rack::math::Vec((x - 6.89f) * k, 266.22049f),
                                                        rack::math::Vec(40.68898f, 14.76378f), upperLabels[j],
                                                        7.2f, QZStyle::OUTPUT_LABEL_TEXT);
        if (j < 2 && module) {
            l->module = module;
            l->hasDynamicText = true;
            l->dynamicText = j == 0 ? [](modules::QZModule* m) { return shapeIsStepSeq(m, "TRIGA", "EOSEG"); }
                                    : [](modules::QZModule* m) { return shapeIsStepSeq(m, "TRIGB", "EOEG"); };
        }
        addChild(l);
    }
}

void LFOWidget::showStepEditorIfStepSeq() {
    auto* m = dynamic_cast<M*>(module);
    if (!m) return;
    const int s = M::engineShape(m->lfoStorage);
    if (s == lastShape) return;
    lastShape = s;
    const bool q = s == lt_stepseq;
    if (waveform) waveform->setVisible(!q);
    if (stepEditor && startControl && endControl) {
        stepEditor->setVisible(q);
        startControl->setVisible(q);
        endControl->setVisible(q);
    }
    for (auto* w : stepEditorParamWidgets) w->setVisible(q);
}

void LFOWidget::step() {
    showStepEditorIfStepSeq();
    widgets::QZModuleWidget::step();
}

void LFOWidget::polyMenu(rack::ui::Menu* menu, M* m) {
    if (!m || !m->paramQuantities[M::POLYPHONY]) return;
    menu->addChild(rack::createMenuLabel("Polyphony"));
    menu->addChild(new rack::ui::MenuSeparator);
    auto* bq = m->paramQuantities[M::TRIGGER_BROADCAST];
    const auto d = static_cast<uint8_t>(nearest(bq->getValue()));
    menu->addChild(rack::createMenuItem("Trigger Sets Polyphony If Connected", check(d == 0),
                                        [bq, d] { bq->setValue(d != 0 ? 0.f : 1.f); }));
    menu->addChild(rack::createMenuItem("No Trig or Trig Chan 1 Triggers All", check(d == 1),
                                        [bq] { bq->setValue(1.f); }));
    menu->addChild(new rack::ui::MenuSeparator);
    auto* pq = m->paramQuantities[M::POLYPHONY];
    const int current = nearest(pq->getValue());
    for (int n = 1; n <= 16; ++n)
        menu->addChild(rack::createMenuItem(std::to_string(n), check(n == current),
                                            [pq, n] { pq->setValue(static_cast<float>(n)); }));
}

void LFOWidget::smoothingMenu(rack::ui::Menu* menu, M* m) {
    if (!m) return;
    const float f = m->onepoleFactor.load();
    const std::pair<const char*, float> items[4] = {
        {"None", 0.f}, {"Low", 0.75f}, {"Medium", 0.85f}, {"High", 0.95f}};
    for (const auto& [name, factor] : items) {
        const float v = factor;
        menu->addChild(
            rack::createMenuItem(name, check(std::fabs(v - f) < 0.01f), [m, v] { m->onepoleFactor = v; }));
    }
}

void LFOWidget::appendModuleSpecificMenu(rack::ui::Menu* menu) {
    auto* m = dynamic_cast<M*>(module);
    if (!m) return;
    auto toggle = [m](const char* name, int id, bool marked) {
        auto* q = m->paramQuantities[id];
        return rack::createMenuItem(name, check(marked),
                                    [q] { q->setValue(q->getValue() > 0.5f ? 0.f : 1.f); });
    };
    menu->addChild(new rack::ui::MenuSeparator);
    auto* typeQ = m->paramQuantities[M::TYPE_SWITCH];
    menu->addChild(
        rack::createSubmenuItem("Type", typeQ->getDisplayValueString(), [typeQ](rack::ui::Menu* sub) {
            auto* sq = dynamic_cast<rack::engine::SwitchQuantity*>(typeQ);
            const int current = nearest(typeQ->getValue());
            for (int v = 0; v < 8; ++v)
                sub->addChild(rack::createMenuItem(sq ? sq->labels[v] : std::to_string(v),
                                                   check(v == current),
                                                   [typeQ, v] { typeQ->setValue(static_cast<float>(v)); }));
        }));
    menu->addChild(rack::createSubmenuItem("Step Sequencer", "", [this, m](rack::ui::Menu* sub) {
        auto rotate = [m](int offset) {
            float values[16], trigs[16];
            for (int i = 0; i < 16; ++i) {
                values[i] = m->params[M::STEP_0 + i].getValue();
                trigs[i] = m->params[M::STEP_TRIGGER_0 + i].getValue();
            }
            for (int i = 0; i < 16; ++i) {
                m->params[M::STEP_0 + i].setValue(values[(i + offset + 16) % 16]);
                m->params[M::STEP_TRIGGER_0 + i].setValue(trigs[(i + offset + 16) % 16]);
            }
        };
        sub->addChild(rack::createMenuItem("Rotate Steps Left", "", [rotate] { rotate(1); }));
        sub->addChild(rack::createMenuItem("Rotate Steps Right", "", [rotate] { rotate(-1); }));
        if (stepEditorPresetMenu) stepEditorPresetMenu(sub);
    }));
    const int shape = std::clamp(M::engineShape(m->lfoStorage), 0, n_lfo_types - 1);
    const int N = lt_num_deforms[shape];
    if (N > 0) {
        menu->addChild(new rack::ui::MenuSeparator);
        auto* dq = m->paramQuantities[M::DEFORM_TYPE];
        const int current = nearest(dq->getValue());
        for (int n = 1; n <= N; ++n)
            menu->addChild(rack::createMenuItem("Deform Type " + std::to_string(n), check(n - 1 == current),
                                                [dq, n] { dq->setValue(static_cast<float>(n - 1)); }));
    }
    menu->addChild(new rack::ui::MenuSeparator);
    menu->addChild(rack::createSubmenuItem("Polyphony", "", [m](rack::ui::Menu* sub) { polyMenu(sub, m); }));
    const bool fromZero = m->retriggerFromZero.load();
    menu->addChild(rack::createMenuItem("Envelope Triggers from Zero", check(fromZero),
                                        [m] { m->retriggerFromZero = !m->retriggerFromZero.load(); }));
    auto* smoothing = rack::createSubmenuItem("Envelope Smoothing", "",
                                              [m](rack::ui::Menu* sub) { smoothingMenu(sub, m); });
    smoothing->disabled = fromZero;
    menu->addChild(smoothing);
    menu->addChild(
        toggle("Random Phase on Attack", M::RANDOM_PHASE, m->params[M::RANDOM_PHASE].getValue() > 0.5f));
    menu->addChild(toggle("Scale LFO and EG Outputs by Amp", M::SCALE_RAW_OUTPUTS,
                          m->params[M::SCALE_RAW_OUTPUTS].getValue() > 0.5f));
    menu->addChild(toggle("Set EG Output to Zero if Gate Absent", M::ENVELOPE_WITHOUT_GATE,
                          m->params[M::ENVELOPE_WITHOUT_GATE].getValue() < 0.5f));
    menu->addChild(toggle("Rack Randomization Changes Shape", M::RANDOMIZE_SHAPE,
                          m->params[M::RANDOMIZE_SHAPE].getValue() > 0.5f));
    addClockMenu<M>(menu);
    const int t = nearest(m->paramQuantities[M::WHICH_TEMPOSYNC]->getValue());
    const int b0 = t & 1, b1 = (t >> 1) & 1;
    auto setSync = [m](int value) {
        m->paramQuantities[M::WHICH_TEMPOSYNC]->setValue(static_cast<float>(value));
        if (m->inputs[M::CLOCK].getChannels() > 0) m->activateTempoSync();
    };
    menu->addChild(rack::createMenuItem("Temposync LFO Rate", check(b0),
                                        [setSync, b0, b1] { setSync((1 - b0) + 2 * b1); }));
    menu->addChild(rack::createMenuItem("Temposync Env Rates", check(b1),
                                        [setSync, b0, b1] { setSync(b0 + 2 * (1 - b1)); }));
}

}  // namespace vlk::brevoqz_rack::lfo::ui
