#include "widgets/Knobs.h"

#include <algorithm>
#include <cmath>

#include "BrevoQZ.h"
#include "framework/QZModule.h"
#include "widgets/PanelDecorations.h"

namespace vlk::brevoqz_rack::widgets {

using style::QZStyle;

namespace {
/** Knob angles are 0 at the top, clockwise; nanovg's are 0 to the right. */
float nvgAngle(float theta) {
    return theta - static_cast<float>(M_PI) / 2.f;
}
}  // namespace

KnobN::KnobN() {
    knobBackgroundWidget = new rack::widget::SvgWidget;
    fb->addChildBelow(knobBackgroundWidget, tw);
}

KnobN::~KnobN() {
    delete hostShadow;
}

modules::QZModule* KnobN::qzModule() {
    return dynamic_cast<modules::QZModule*>(module);
}

float KnobN::ringRadius() const {
    return (knobSizeMM + 1.4f) / 2.f * pixelsPerMillimetre;
}

void KnobN::completeConstructor() {
    minAngle = -halfTurn;
    maxAngle = halfTurn;
    setupWidgets();
    if (shadow && shadow->parent == fb) {
        fb->removeChild(shadow);
        hostShadow = shadow;
    }
    if (shadowHeightMM < 0) shadowHeightMM = knobSizeMM * 0.9911f;
    if (shadowWidthMM < 0) shadowWidthMM = knobSizeMM - 0.5f;
    if (lowerShadowHeightMM < 0) lowerShadowHeightMM = knobSizeMM * 1.0222f;
    if (lowerShadowWidthMM < 0) lowerShadowWidthMM = shadowWidthMM;
}

void KnobN::setupWidgets() {
    const std::string folder = style()->skinAssetDir() + "/components";
    pointerSvg =
        rack::window::Svg::load(rack::asset::plugin(pluginInstance, folder + "/" + knobPointerSvgName));
    setSvg(pointerSvg);
    knobBackgroundWidget->setSvg(
        rack::window::Svg::load(rack::asset::plugin(pluginInstance, folder + "/" + knobBackgroundSvgName)));
    // The box is the body plus 0.95 mm all round whatever size the art documents have, so body,
    // pointer, ring and shadow share its centre.
    const float side = (knobSizeMM + 1.9f) * pixelsPerMillimetre;
    box.size = fb->box.size = tw->box.size = rack::math::Vec(side, side);
    if (bdwRingBackground) {
        bdwRingBackground->dirty = true;
        return;
    }
    const float pointerShift = ((knobSizeMM - pointerSizeMM) / 2.f + 0.95f) * pixelsPerMillimetre;
    sw->box.pos = rack::math::Vec(pointerShift, pointerShift);
    knobBackgroundWidget->box.pos = rack::math::Vec(0.95f, 0.95f).mult(pixelsPerMillimetre);

    bdwRingBackground = new BufferedDrawFunctionWidget(rack::math::Vec(0, 0), box.size,
                                                       [this](NVGcontext* vg) { drawRingBackground(vg); });
    addChildBottom(bdwRingBackground);
    bdwValueRing = new BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), box.size, [this](NVGcontext* vg) { drawValueRing(vg); }, 1);
    addChild(bdwValueRing);
    bdwShadow = new BufferedDrawFunctionWidget(rack::math::Vec(0, shadowOffsetMM * pixelsPerMillimetre),
                                               box.size, [this](NVGcontext* vg) { drawShadow(vg); });
    addChildBottom(bdwShadow);
}

void KnobN::setIsModEditing(bool b) {
    isModEditing = b;
    if (bdwRingBackground) bdwRingBackground->dirty = true;
    if (bdwValueRing) bdwValueRing->dirty = true;
}

void KnobN::drawRingBackground(NVGcontext* vg) {
    if (isDeactivated) return;
    const rack::math::Vec c = center();
    nvgBeginPath(vg);
    nvgArc(vg, c.x, c.y, ringRadius(), nvgAngle(minAngle), nvgAngle(maxAngle), NVG_CW);
    nvgStrokeWidth(vg, 1.f);
    nvgLineCap(vg, NVG_ROUND);
    nvgStrokeColor(vg, style()->getColor(QZStyle::KNOB_TRACK));
    nvgStroke(vg);
}

void KnobN::drawValueRing(NVGcontext* vg) {
    rack::engine::ParamQuantity* pq = getParamQuantity();
    if (isDeactivated || isModEditing || !pq) return;
    const float v = pq->getValue(), lo = pq->getMinValue(), hi = pq->getMaxValue();
    const float thetaV = minAngle + (maxAngle - minAngle) * (v - lo) / (hi - lo);
    modules::QZModule* m = qzModule();
    const float thetaS = m && m->isBipolar(paramId) ? 0.f : minAngle;
    const rack::math::Vec c = center();
    const float r = ringRadius();

    auto arc = [&](float from, float to, QZStyle::Colors role) {
        nvgBeginPath(vg);
        nvgArc(vg, c.x, c.y, r, nvgAngle(from), nvgAngle(to), to > from ? NVG_CW : NVG_CCW);
        nvgStrokeWidth(vg, 1.5f);
        nvgLineCap(vg, NVG_ROUND);
        nvgStrokeColor(vg, style()->getColor(role));
        nvgStroke(vg);
    };
    arc(thetaS, thetaV, QZStyle::KNOB_VALUE);

    if (m && QZStyle::getShowModulationAnimationOnKnobs()) {
        const float mod = m->modulationDisplayValue(paramId);
        if (mod != 0.f) {
            float thetaM = minAngle + (mod + 0.5f) * (maxAngle - minAngle) + thetaV;
            thetaM = std::clamp(thetaM, minAngle, maxAngle);
            arc(thetaM, thetaV, QZStyle::MOD_ARC);
        }
    }

    nvgBeginPath(vg);
    nvgCircle(vg, c.x + r * std::sin(thetaV), c.y - r * std::cos(thetaV), 1.f);
    nvgFillColor(vg, style()->getColor(QZStyle::KNOB_DOT));
    nvgFill(vg);
}

void KnobN::drawShadow(NVGcontext* vg) {
    if (!QZStyle::getShowShadows()) return;
    const rack::math::Vec c = center();
    const float mmToPx = pixelsPerMillimetre;
    nvgBeginPath(vg);
    nvgEllipse(vg, c.x, c.y, shadowWidthMM / 2.f * mmToPx, shadowHeightMM / 2.f * mmToPx);
    nvgFillColor(vg, style()->getColor(QZStyle::SHADOW_BASE));
    nvgFill(vg);

    nvgSave(vg);
    nvgScissor(vg, 0, box.size.y / 2.f, box.size.x, box.size.y / 2.f);
    const float cy = c.y + lowerShadowOffsetMM * mmToPx;
    const float ry = lowerShadowHeightMM / 2.f * mmToPx;
    nvgBeginPath(vg);
    nvgEllipse(vg, c.x, cy, lowerShadowWidthMM / 2.f * mmToPx, ry);
    nvgFillPaint(vg, nvgLinearGradient(vg, c.x, cy + ry / 2.f, c.x, cy + ry,
                                       style()->getColor(QZStyle::SHADOW_GRADIENT_START),
                                       style()->getColor(QZStyle::SHADOW_GRADIENT_END)));
    nvgFill(vg);
    nvgRestore(vg);
}

void KnobN::step() {
    if (!module) {
        ParamWidget::step();
        return;
    }
    modules::QZModule* m = qzModule();
    const float mod =
        m && QZStyle::getShowModulationAnimationOnKnobs() ? m->modulationDisplayValue(paramId) : 0.f;
    if (mod != lastModulationDisplayValue) {
        bdwValueRing->dirty = true;
        lastModulationDisplayValue = mod;
    }
    const bool bipolar = m && m->isBipolar(paramId);
    if (bipolar != lastBipolar) {
        bdwValueRing->dirty = true;
        lastBipolar = bipolar;
    }
    if (isDeactivatedFn) {
        const bool d = isDeactivatedFn(m);
        if (d != isDeactivated) {
            isDeactivated = d;
            bdwRingBackground->dirty = bdwValueRing->dirty = bdwShadow->dirty = true;
            sw->visible = !d;
            fb->dirty = true;
        }
    }
    ParamWidget::step();
}

// While deactivated the knob swallows the mouse; double-clicks and menus still reach the host.
void KnobN::onHover(const HoverEvent& e) {
    if (!isDeactivated) RoundKnob::onHover(e);
}
void KnobN::onButton(const ButtonEvent& e) {
    if (!isDeactivated) RoundKnob::onButton(e);
}
void KnobN::onHoverScroll(const HoverScrollEvent& e) {
    if (!isDeactivated) RoundKnob::onHoverScroll(e);
}
void KnobN::onLeave(const LeaveEvent& e) {
    if (!isDeactivated) RoundKnob::onLeave(e);
}
void KnobN::onDragStart(const DragStartEvent& e) {
    if (!isDeactivated) RoundKnob::onDragStart(e);
}
void KnobN::onDragEnd(const DragEndEvent& e) {
    if (!isDeactivated) RoundKnob::onDragEnd(e);
}
void KnobN::onDragMove(const DragMoveEvent& e) {
    if (!isDeactivated) RoundKnob::onDragMove(e);
}
void KnobN::onDragLeave(const DragLeaveEvent& e) {
    if (!isDeactivated) RoundKnob::onDragLeave(e);
}

void KnobN::onChange(const ChangeEvent& e) {
    if (bdwRingBackground) bdwRingBackground->dirty = true;
    if (bdwValueRing) bdwValueRing->dirty = true;
    for (HasBDW* ring : modRings)
        if (ring->bdw) ring->bdw->dirty = true;
    RoundKnob::onChange(e);
}

namespace {
template <class K>
void sizeKnob(K* k, float knobMM, float pointerMM, const char* pointer, const char* body) {
    k->knobSizeMM = knobMM;
    k->pointerSizeMM = pointerMM;
    k->knobPointerSvgName = pointer;
    k->knobBackgroundSvgName = body;
    k->completeConstructor();
}
}  // namespace

Knob9::Knob9() {
    sizeKnob(this, 9.f, 6.9f, "knob-pointer-9.svg", "knob-9.svg");
}
Knob12::Knob12() {
    sizeKnob(this, 12.f, 9.9f, "knob-pointer-12.svg", "knob-12.svg");
}
Knob14::Knob14() {
    sizeKnob(this, 14.f, 11.9f, "knob-pointer-14.svg", "knob-14.svg");
}
Knob16::Knob16() {
    sizeKnob(this, 16.f, 13.9f, "knob-pointer-16.svg", "knob-16.svg");
}

VerticalSlider* VerticalSlider::createCentered(const rack::math::Vec& pos, rack::engine::Module* module,
                                               int paramId, const std::string& backgroundName) {
    auto* s = new VerticalSlider;
    const std::string folder = s->style()->skinAssetDir() + "/components";
    s->setBackgroundSvg(
        rack::window::Svg::load(rack::asset::plugin(pluginInstance, folder + "/" + backgroundName)));
    s->setHandleSvg(
        rack::window::Svg::load(rack::asset::plugin(pluginInstance, folder + "/fader_handle.svg")));
    s->module = module;
    s->paramId = paramId;
    s->box.pos = pos.minus(s->box.size.div(2));
    s->initParamQuantity();
    return s;
}

}  // namespace vlk::brevoqz_rack::widgets
