#include "lfo/LFOStepWidget.h"

#include <cstdlib>

#include "widgets/NBarWidget.h"

namespace vlk::brevoqz_rack::lfo::ui {

using style::QZStyle;
namespace {
int nearest(float v) {
    return modules::nearestInt(v);
}
}  // namespace

void LFOStepWidget::TriggerSwitch::setup() {
    const rack::math::Vec size = box.size;
    bgDrawWidget =
        new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), size, [this](NVGcontext* vg) {
            const float w = box.size.x, h = box.size.y;
            const NVGcolor grid = style()->getColor(QZStyle::DISPLAY_GRID);
            nvgBeginPath(vg);
            nvgRect(vg, 0, 0, w, h);
            nvgStrokeColor(vg, grid);
            nvgStrokeWidth(vg, 0.75f);
            nvgStroke(vg);
            nvgFontFaceId(vg, style()->fontId(vg));
            nvgFontSize(vg, 9.6f);
            nvgFillColor(vg, grid);
            nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
            nvgText(vg, 0.5f, h / 2, "A", nullptr);
            nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE);
            nvgText(vg, w - 0.5f, h / 2, "B", nullptr);
        });
    addChild(bgDrawWidget);
    lightDrawWidget = new widgets::BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), size,
        [this](NVGcontext* vg) {
            auto* q = getParamQuantity();
            if (!q) return;
            const int v = nearest(q->getValue());
            const float w = box.size.x, h = box.size.y;
            nvgFontFaceId(vg, style()->fontId(vg));
            nvgFontSize(vg, 9.6f);
            nvgFillColor(vg, style()->getColor(QZStyle::DISPLAY_CURVE));
            if (v & 1) {
                nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
                nvgText(vg, 0.5f, h / 2, "A", nullptr);
            }
            if (v & 2) {
                nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE);
                nvgText(vg, w - 0.5f, h / 2, "B", nullptr);
            }
        },
        1);
    addChild(lightDrawWidget);
}

void LFOStepWidget::TriggerSwitch::onChange(const ChangeEvent& e) {
    bgDrawWidget->dirty = true;
    lightDrawWidget->dirty = true;
    PlotAreaKnob::onChange(e);
}

void LFOStepWidget::TriggerSwitch::onStyleChanged() {
    bgDrawWidget->dirty = true;
    lightDrawWidget->dirty = true;
}

void LFOStepWidget::JogPatternButton::setup() {
    drawWidget =
        new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), box.size, [this](NVGcontext* vg) {
            const float w = box.size.x, h = box.size.y;
            nvgBeginPath(vg);
            nvgMoveTo(vg, 0.2f * w, h / 4 - 0.3f * w);
            nvgLineTo(vg, 0.8f * w, h / 4);
            nvgLineTo(vg, 0.2f * w, h / 4 + 0.3f * w);
            nvgClosePath(vg);
            nvgMoveTo(vg, 0.8f * w, 3 * h / 4 - 0.3f * w);
            nvgLineTo(vg, 0.2f * w, 3 * h / 4);
            nvgLineTo(vg, 0.8f * w, 3 * h / 4 + 0.3f * w);
            nvgClosePath(vg);
            nvgFillColor(vg, style()->getColor(QZStyle::DISPLAY_CURVE));
            nvgFill(vg);
        });
    addChild(drawWidget);
}

void LFOStepWidget::JogPatternButton::onButton(const ButtonEvent& e) {
    if (!module || e.action != GLFW_PRESS) return;
    float values[16], trigs[16];
    for (int i = 0; i < 16; ++i) {
        values[i] = module->paramQuantities[LFO::STEP_0 + i]->getValue();
        trigs[i] = module->paramQuantities[LFO::STEP_TRIGGER_0 + i]->getValue();
    }
    const int d = e.pos.y > box.size.y / 2 ? -1 : 1;
    for (int i = 0; i < 16; ++i) {
        module->paramQuantities[LFO::STEP_0 + (i + d + 16) % 16]->setValue(values[i]);
        module->paramQuantities[LFO::STEP_TRIGGER_0 + (i + d + 16) % 16]->setValue(trigs[i]);
    }
    e.consume(this);
}

void LFOStepWidget::onStyleChanged() {
    bgDrawWidget->dirty = true;
    lightDrawWidget->dirty = true;
}

void LFOStepWidget::setup() {
    const float W = box.size.x, H = box.size.y;
    const float b = (W - 15.f - 5.905512f) / 16.f, barH = H - 17.716536f;
    bgDrawWidget =
        new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), box.size, [](NVGcontext*) {});
    addChild(bgDrawWidget);
    lightDrawWidget = new widgets::BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), box.size, [](NVGcontext*) {}, 1);
    addChild(lightDrawWidget);

    auto* jog = new JogPatternButton;
    jog->box = rack::math::Rect(2.f, 14.76378f, 11.f, barH);
    jog->module = module;
    jog->setup();
    addChild(jog);
    for (int half = 0; half < 2; ++half) {
        auto* s = new rack::app::Switch;
        s->momentary = true;
        s->box = rack::math::Rect(2.f, 14.76378f + half * barH / 2, 11.f, barH / 2);
        s->module = module;
        s->paramId = half == 0 ? LFO::ROTATE_RIGHT : LFO::ROTATE_LEFT;
        s->initParamQuantity();
        paramWidgets.push_back(s);
    }
    auto* bars = widgets::NBarWidget<16>::create(rack::math::Vec(15.f, 14.76378f),
                                                 rack::math::Vec(16 * b, barH), module, LFO::STEP_0);
    bars->isActive = [](modules::QZModule* m, int i) {
        return m->params[LFO::LAST_LOOP_POINT].getValue() > static_cast<float>(i);
    };
    bars->makeAdditionalMenu = [this](widgets::NBarWidget<16>*, rack::ui::Menu* menu) {
        makeAdditionalLFOPresetMenu(menu);
    };
    addChild(bars);
    for (int i = 0; i < 16; ++i) {
        auto* knob = new widgets::PlotAreaKnob;
        knob->box = rack::math::Rect(15.f + i * b, 14.76378f, b, barH);
        knob->module = module;
        knob->paramId = LFO::STEP_0 + i;
        knob->initParamQuantity();
        paramWidgets.push_back(knob);
    }
    for (int i = 0; i < 16; ++i) {
        auto* t = new TriggerSwitch;
        t->box = rack::math::Rect(15.f + i * b, 2.952756f, b, 11.811024f);
        t->module = module;
        t->paramId = LFO::STEP_TRIGGER_0 + i;
        t->initParamQuantity();
        t->setup();
        paramWidgets.push_back(t);
    }
}

void LFOStepWidget::makeAdditionalLFOPresetMenu(rack::ui::Menu* menu) {
    if (!module) return;
    LFO* m = module;
    auto write = [m](auto valueOf) {
        for (int i = 0; i < 16; ++i) m->paramQuantities[LFO::STEP_0 + i]->setValue(valueOf(i));
    };
    menu->addChild(new rack::ui::MenuSeparator);
    menu->addChild(rack::createMenuLabel("Presets"));
    menu->addChild(
        rack::createMenuItem("Positive Saw", "", [write] { write([](int i) { return i / 15.f; }); }));
    menu->addChild(rack::createMenuItem("Bipolar Saw", "",
                                        [write] { write([](int i) { return 2 * (i / 15.f) - 1; }); }));
    menu->addChild(rack::createMenuItem("Triangle", "", [m] {
        for (int n = 0; n < 16; ++n) {
            float s = 2.f * n / 15.f - 0.033333335f;
            if (s > 1) s = (2 - s) + 0.06666667f;
            m->paramQuantities[LFO::STEP_0 + (n + 4) % 16]->setValue(1 - 2 * s);
        }
    }));
    menu->addChild(rack::createMenuItem("All Zeroes", "", [write] { write([](int) { return 0.f; }); }));
    menu->addChild(rack::createMenuItem("Random", "", [write] {
        write([](int) { return 2 * static_cast<float>(std::rand() / 2147483648.0) - 1; });
    }));
}

}  // namespace vlk::brevoqz_rack::lfo::ui
