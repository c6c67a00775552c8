#include "widgets/DepthEditors.h"

#include <algorithm>
#include <cmath>

#include "BrevoQZ.h"
#include "widgets/PanelDecorations.h"

namespace vlk::brevoqz_rack::widgets {

using style::QZStyle;

bool depthEditorPassesThrough() {
    rack::window::Window* window = APP->window;
    return window && (window->getMods() & RACK_MOD_MASK) == (GLFW_MOD_SHIFT | GLFW_MOD_ALT);
}

namespace {

/** Puts the editor's title line in place of the host's and marks the quantity's engine binding. */
modules::BrevoParameterModulationQuantity* retitle(rack::ui::Menu* menu, rack::engine::ParamQuantity* pq) {
    auto* bq = dynamic_cast<modules::BrevoParameterModulationQuantity*>(pq);
    if (!bq || menu->children.empty()) return nullptr;
    rack::widget::Widget* title = menu->children.front();
    menu->removeChild(title);
    delete title;
    auto* label = new BQPParamLabel;
    label->quantity = bq;
    menu->addChildBottom(label);
    return bq;
}

/** Frequency controls, whose depths can be set to follow one octave per volt. */
bool isFrequencyControl(int ctrltype) {
    static const int types[] = {38, 39, 40, 41, 42, 43, 44, 46, 49, 50, 128, 129, 130, 141};
    return std::find(std::begin(types), std::end(types), ctrltype) != std::end(types);
}

Parameter* octaveParameter(modules::BrevoParameterModulationQuantity* q) {
    auto* m = dynamic_cast<modules::QZModule*>(q->module);
    Parameter* p = m ? m->brevoDisplayParameterForModulatorParamId(q->paramId) : nullptr;
    if (!p || !isFrequencyControl(p->ctrltype) || !(p->loadMax().f - p->loadMin().f > 120.f)) return nullptr;
    return p;
}

template <class Editor, class Handler, class Event>
void unlessPassingThrough(Editor* e, Handler handler, const Event& event) {
    if (depthEditorPassesThrough()) return;
    (e->*handler)(event);
}

}  // namespace

// ---- knob rings

ModRingKnob* ModRingKnob::createCentered(rack::math::Vec pos, float size, rack::engine::Module* module,
                                         int paramId) {
    auto* k = new ModRingKnob;
    const float side = size + pixelsPerMillimetre;
    k->box.size = rack::math::Vec(side, side);
    k->box.pos = pos.minus(k->box.size.div(2));
    k->drawSize = k->box.size;
    k->ringRadius = size / 2.f;
    k->module = module;
    k->paramId = paramId;
    k->initParamQuantity();
    k->minAngle = -2.4434609f;
    k->maxAngle = 2.4434609f;
    const int knobMM = static_cast<int>(std::round(size / pixelsPerMillimetre - 1.4f));
    k->setSvg(rack::window::Svg::load(rack::asset::plugin(
        pluginInstance,
        k->style()->skinAssetDir() + "/components/knob-mod-invisible-" + std::to_string(knobMM) + ".svg")));
    k->box.size = k->drawSize;  // the art does not resize the editor
    return k;
}

void ModRingKnob::drawWidget(NVGcontext* vg) {
    rack::engine::ParamQuantity* depth = getParamQuantity();
    rack::engine::ParamQuantity* pq = underlyer ? underlyer->getParamQuantity() : nullptr;
    if (!depth || !pq) return;
    const double a0 = underlyer->minAngle, a1 = underlyer->maxAngle;
    const double v = pq->getValue(), vmin = pq->getMinValue(), vmax = pq->getMaxValue();
    const double d = depth->getValue(), dmin = depth->getMinValue(), dmax = depth->getMaxValue();
    const double twoPi = 2.0 * M_PI;
    const double theta = std::clamp(std::fmod(a0 + (v - vmin) / (vmax - vmin) * (a1 - a0), twoPi), a0, a1);
    const double sigma = std::fmod(a0 + (d - dmin / 2) / (dmax / 2 - dmin / 2) * (a1 - a0), twoPi);
    const float cx = drawSize.x / 2, cy = drawSize.y / 2;
    const float r = ringRadius;
    const float start = static_cast<float>(theta - M_PI / 2);

    auto arc = [&](double end, int winding, QZStyle::Colors role) {
        nvgBeginPath(vg);
        nvgArc(vg, cx, cy, r, start, static_cast<float>(std::clamp(end, a0, a1) - M_PI / 2), winding);
        nvgStrokeWidth(vg, 8.f);
        nvgLineCap(vg, NVG_ROUND);
        nvgStrokeColor(vg, style()->getColor(role));
        nvgStroke(vg);
    };
    arc(theta - sigma, sigma > 0 ? NVG_CCW : NVG_CW, QZStyle::MOD_ARC_MIRROR);
    arc(theta + sigma, sigma < 0 ? NVG_CCW : NVG_CW, QZStyle::MOD_ARC);

    nvgBeginPath(vg);
    nvgCircle(vg, cx + r * static_cast<float>(std::sin(theta)), cy - r * static_cast<float>(std::cos(theta)),
              1.5f);
    nvgFillColor(vg, style()->getColor(QZStyle::KNOB_DOT));
    nvgFill(vg);
}

void ModRingKnob::onHover(const HoverEvent& e) {
    unlessPassingThrough(this, &SvgKnob::onHover, e);
}
void ModRingKnob::onButton(const ButtonEvent& e) {
    if (depthEditorPassesThrough()) return;
    // Value texts built while the mouse is down are the one-line form.
    auto* bq = dynamic_cast<modules::BrevoParameterModulationQuantity*>(getParamQuantity());
    if (bq) bq->abbreviateDisplay = true;
    SvgKnob::onButton(e);
    if (bq) bq->abbreviateDisplay = false;
}
void ModRingKnob::onHoverScroll(const HoverScrollEvent& e) {
    unlessPassingThrough(this, &SvgKnob::onHoverScroll, e);
}
void ModRingKnob::onLeave(const LeaveEvent& e) {
    unlessPassingThrough(this, &SvgKnob::onLeave, e);
}
void ModRingKnob::onDragStart(const DragStartEvent& e) {
    unlessPassingThrough(this, &SvgKnob::onDragStart, e);
}
void ModRingKnob::onDragEnd(const DragEndEvent& e) {
    unlessPassingThrough(this, &SvgKnob::onDragEnd, e);
}
void ModRingKnob::onDragMove(const DragMoveEvent& e) {
    unlessPassingThrough(this, &SvgKnob::onDragMove, e);
}
void ModRingKnob::onDragLeave(const DragLeaveEvent& e) {
    unlessPassingThrough(this, &SvgKnob::onDragLeave, e);
}
void ModRingKnob::onChange(const ChangeEvent&) {
    if (bdw) bdw->dirty = true;
}

void ModRingKnob::appendContextMenu(rack::ui::Menu* menu) {
    modules::BrevoParameterModulationQuantity* bq = retitle(menu, getParamQuantity());
    if (!bq || !octaveParameter(bq)) return;
    menu->addChild(rack::createMenuItem("Modulate at 1Oct/V", "", [bq] {
        Parameter* p = octaveParameter(bq);
        if (!p) return;
        const float depth = 120.f / (p->loadMax().f - p->loadMin().f);
        auto* change = new rack::history::ParamChange;
        change->name = "change " + bq->getLabel();
        change->moduleId = bq->module->id;
        change->paramId = bq->paramId;
        change->oldValue = bq->getValue();
        change->newValue = depth;
        APP->history->push(change);
        bq->setValue(depth);
    }));
}

// ---- fader bars

VerticalSliderModulator* VerticalSliderModulator::createCentered(rack::math::Vec pos, float heightMM,
                                                                 rack::engine::Module* module, int paramId) {
    auto* s = new VerticalSliderModulator;
    const rack::math::Vec size(11.811024f, heightMM * pixelsPerMillimetre);
    const std::string folder = s->style()->skinAssetDir() + "/components";
    s->setBackgroundSvg(rack::window::Svg::load(rack::asset::plugin(
        pluginInstance,
        folder + (heightMM > 19 ? "/fader-mod-invisible-25.svg" : "/fader-mod-invisible.svg"))));
    s->setHandleSvg(rack::window::Svg::load(
        rack::asset::plugin(pluginInstance, folder + "/fader-handle-mod-invisible.svg")));
    s->box.size = size;
    s->box.pos = pos.minus(size.div(2));
    s->drawSize = size;
    s->module = module;
    s->paramId = paramId;
    s->initParamQuantity();
    return s;
}

void VerticalSliderModulator::drawWidget(NVGcontext* vg) {
    rack::engine::ParamQuantity* depth = getParamQuantity();
    rack::engine::ParamQuantity* pq = underlyer ? underlyer->getParamQuantity() : nullptr;
    if (!depth || !pq) return;
    const float w = drawSize.x, he = drawSize.y;
    const float hs = underlyer->box.size.y;
    const float h = underlyer->handle->box.size.y;
    const float travel = hs - h;
    const float g = he - hs + h;
    const float n = (pq->getValue() - pq->getMinValue()) / (pq->getMaxValue() - pq->getMinValue());
    const float d = depth->getValue();
    const float yv = g / 2 + (1 - n) * travel;
    const float yh = yv - h / 2;
    constexpr float barWidth = 4.429134f;  // 1.5 mm

    auto bar = [&](float end, QZStyle::Colors role) {
        const NVGcolor colour = style()->getColor(role);
        const float top = std::min(end, yv), height = std::fabs(end - yv);
        const struct {
            float y, h, alpha;
        } bands[] = {{0, yh, 1.f}, {yh + h, he - yh - h, 1.f}, {yh, h, 0.3f}};
        for (const auto& band : bands) {
            nvgSave(vg);
            nvgScissor(vg, 0, band.y, w, band.h);
            nvgBeginPath(vg);
            nvgRect(vg, (w - barWidth) / 2, top, barWidth, height);
            nvgFillColor(vg, band.alpha < 1.f ? nvgTransRGBAf(colour, band.alpha) : colour);
            nvgFill(vg);
            nvgRestore(vg);
        }
    };
    bar(g / 2 + std::clamp(1 - (n + d), 0.f, 1.f) * travel, QZStyle::MOD_ARC);
    bar(g / 2 + std::clamp(1 - (n - d), 0.f, 1.f) * travel, QZStyle::MOD_ARC_MIRROR);
}

void VerticalSliderModulator::onHover(const HoverEvent& e) {
    unlessPassingThrough(this, &SvgSlider::onHover, e);
}
void VerticalSliderModulator::onButton(const ButtonEvent& e) {
    if (depthEditorPassesThrough()) return;
    auto* bq = dynamic_cast<modules::BrevoParameterModulationQuantity*>(getParamQuantity());
    if (bq) bq->abbreviateDisplay = true;
    SvgSlider::onButton(e);
    if (bq) bq->abbreviateDisplay = false;
}
void VerticalSliderModulator::onHoverScroll(const HoverScrollEvent& e) {
    unlessPassingThrough(this, &SvgSlider::onHoverScroll, e);
}
void VerticalSliderModulator::onLeave(const LeaveEvent& e) {
    unlessPassingThrough(this, &SvgSlider::onLeave, e);
}
void VerticalSliderModulator::onDragStart(const DragStartEvent& e) {
    unlessPassingThrough(this, &SvgSlider::onDragStart, e);
}
void VerticalSliderModulator::onDragEnd(const DragEndEvent& e) {
    unlessPassingThrough(this, &SvgSlider::onDragEnd, e);
}
void VerticalSliderModulator::onDragMove(const DragMoveEvent& e) {
    unlessPassingThrough(this, &SvgSlider::onDragMove, e);
}
void VerticalSliderModulator::onDragLeave(const DragLeaveEvent& e) {
    unlessPassingThrough(this, &SvgSlider::onDragLeave, e);
}
void VerticalSliderModulator::onChange(const ChangeEvent&) {
    if (bdw) bdw->dirty = true;
}
void VerticalSliderModulator::appendContextMenu(rack::ui::Menu* menu) {
    retitle(menu, getParamQuantity());
}

// ---- the menu title

void BQPParamLabel::step() {
    if (!quantity) {
        text = "SOFTWARE ERROR - null bpq";
    } else {
        std::string value = quantity->getDisplayValueString();
        const size_t lineBreak = value.find('\n');
        if (lineBreak != std::string::npos) value.resize(lineBreak);
        text = quantity->getLabel() + ": " + value;
    }
    rack::ui::MenuLabel::step();
}

}  // namespace vlk::brevoqz_rack::widgets
