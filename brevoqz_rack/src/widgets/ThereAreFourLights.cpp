#include "widgets/ThereAreFourLights.h"

#include <cmath>

#include "BrevoQZ.h"
#include "framework/ParamQuantities.h"

namespace vlk::brevoqz_rack::widgets {

namespace {
constexpr float boxWidth = 12.106299f;   // 4.1 mm
constexpr float boxHeight = 46.653542f;  // 15.8 mm
}  // namespace

template <int positions>
int ThereAreFourLights<positions>::positionOf(float v) {
    const double x = (static_cast<double>(v) - 0.005) * 1.0101010101010102 * 3.0 + 0.5;
    // Written out so a value from a stored patch (NaN, huge) still names a socket.
    if (!(x >= 1.0)) return 0;
    if (x >= 3.0) return 3;
    return static_cast<int>(x);
}

template <int positions>
ThereAreFourLights<positions>* ThereAreFourLights<positions>::createCentered(rack::math::Vec centre,
                                                                             rack::engine::Module* module,
                                                                             int paramId) {
    auto* w = new ThereAreFourLights;
    const rack::math::Vec initialSize(boxWidth, boxHeight);
    w->box.size = initialSize;
    w->box.pos = centre.minus(rack::math::Vec(6.0531497f, 23.32677f));
    w->module = module;
    w->paramId = paramId;
    w->initParamQuantity();

    w->bdwLight = new BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), initialSize, [w](NVGcontext* vg) { w->drawLitSocket(vg); }, 1);
    w->addChild(w->bdwLight);
    w->bdw = new BufferedDrawFunctionWidget(rack::math::Vec(0, 0), initialSize,
                                            [w](NVGcontext* vg) { w->drawSockets(vg); });
    w->addChild(w->bdw);

    w->setBackgroundSvg(
        rack::window::Svg::load(rack::asset::plugin(pluginInstance, "res/devazazivi/four-lights-bg.svg")));
    w->setHandleSvg(rack::window::Svg::load(
        rack::asset::plugin(pluginInstance, "res/devazazivi/four-lights-handle.svg")));
    // Stay centred on the requested point whatever size the pictures gave the slider.
    w->box.pos = w->box.pos.plus(initialSize.mult(0.5f)).minus(w->box.size.mult(0.5f));

    if (auto* q = dynamic_cast<modules::BrevoParameterParamQuantity*>(w->getParamQuantity())) {
        q->labels.clear();
        for (int k = 0; k < 4; ++k) q->labels.push_back(q->getDisplayValueStringForValue(valueOfPosition(k)));
    }
    return w;
}

template <int positions>
void ThereAreFourLights<positions>::markDirty() {
    bdw->dirty = true;
    bdwLight->dirty = true;
}

template <int positions>
void ThereAreFourLights<positions>::drawSockets(NVGcontext* vg) {
    const float w = box.size.x;
    for (int r = 0; r < 4; ++r) {
        nvgBeginPath(vg);
        nvgStrokeColor(vg, style()->getColor(style::QZStyle::PANEL_LINE));
        nvgFillColor(vg, style()->getColor(style::QZStyle::POWER_UNLIT));
        nvgCircle(vg, w * 0.5f, socketCentreY(r), socketRadius);
        nvgFill(vg);
        nvgStrokeWidth(vg, 1.f);
        nvgStroke(vg);
    }
}

template <int positions>
void ThereAreFourLights<positions>::drawLitSocket(NVGcontext* vg) {
    rack::engine::ParamQuantity* q = getParamQuantity();
    if (!q) return;
    const float w = box.size.x;
    const float h = rack::settings::haloBrightness;
    const float c = socketCentreY(3 - positionOf(q->getValue()));
    const NVGcolor lit = style()->getColor(style::QZStyle::KNOB_VALUE);
    if (h > 0.f) {
        nvgBeginPath(vg);
        nvgCircle(vg, w * 0.5f, c, haloRadius);
        nvgFillPaint(vg, nvgRadialGradient(vg, w * 0.5f, c, socketRadius, haloRadius, nvgTransRGBAf(lit, h),
                                           nvgTransRGBAf(lit, 0.f)));
        nvgFill(vg);
    }
    nvgBeginPath(vg);
    nvgStrokeColor(vg, style()->getColor(style::QZStyle::PANEL_LINE));
    nvgFillColor(vg, lit);
    nvgCircle(vg, w * 0.5f, c, socketRadius);
    nvgFill(vg);
    nvgStrokeWidth(vg, 1.f);
    nvgStroke(vg);
}

template <int positions>
void ThereAreFourLights<positions>::step() {
    if (lastHaloBrightness != rack::settings::haloBrightness) {
        lastHaloBrightness = rack::settings::haloBrightness;
        markDirty();
    }
    rack::app::ParamWidget::step();
}

template <int positions>
void ThereAreFourLights<positions>::onButton(const ButtonEvent& e) {
    lastClickY = e.pos.y;
    rack::app::SliderKnob::onButton(e);
}

template <int positions>
void ThereAreFourLights<positions>::onAction(const ActionEvent& e) {
    (void)e;
    // Each band is one socket's height, both ends included; between the sockets nothing is chosen.
    for (int r = 0; r < 4; ++r) {
        const float top = firstRowTop + rowPitch * static_cast<float>(r);
        if (lastClickY >= top && lastClickY <= top + 2.f * socketRadius) {
            if (rack::engine::ParamQuantity* q = getParamQuantity()) q->setValue(valueOfPosition(3 - r));
            return;
        }
    }
}

template <int positions>
void ThereAreFourLights<positions>::onChange(const ChangeEvent& e) {
    (void)e;
    markDirty();
}

template <int positions>
void ThereAreFourLights<positions>::onStyleChanged() {
    markDirty();
}

template <int positions>
void ThereAreFourLights<positions>::appendContextMenu(rack::ui::Menu* menu) {
    auto* q = dynamic_cast<modules::BrevoParameterParamQuantity*>(getParamQuantity());
    if (!q) return;
    while (menu->children.size() > 1) {
        rack::widget::Widget* last = menu->children.back();
        menu->removeChild(last);
        delete last;
    }
    const int current = positionOf(q->getValue());
    for (int k = 0; k < 4; ++k) {
        const float v = valueOfPosition(k);
        menu->addChild(rack::createMenuItem(q->getDisplayValueStringForValue(v), CHECKMARK(k == current),
                                            [q, v] { q->setValue(v); }));
    }
    menu->addChild(new rack::ui::MenuSeparator);
    menu->addChild(rack::createMenuItem("Initialize", "Double-click", [this] { resetAction(); }));
}

template struct ThereAreFourLights<4>;

}  // namespace vlk::brevoqz_rack::widgets
