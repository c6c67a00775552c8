#include "widgets/Buttons.h"

#include "BrevoQZ.h"
#include "widgets/PanelDecorations.h"

namespace vlk::brevoqz_rack::widgets {

using style::QZStyle;

NVGcolor hoverColor(NVGcolor c, bool hovered) {
    if (!hovered) return c;
    return nvgRGBAf(c.r * 1.2f, c.g * 1.2f, c.b * 1.2f, c.a);
}

namespace {
constexpr float mmPx(float mm) {
    return mm * pixelsPerMillimetre;
}
}  // namespace

// ---- the switch beside a knob

ActivateKnobSwitch::ActivateKnobSwitch() : coreRadius(mmPx(1.1f)) {
    box.size = rack::math::Vec(mmPx(3.5f), mmPx(3.5f));
    bdwBackground = new BufferedDrawFunctionWidget(rack::math::Vec(0, 0), box.size,
                                                   [this](NVGcontext* vg) { drawBackground(vg); });
    bdwLight = new BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), box.size, [this](NVGcontext* vg) { drawLight(vg); }, 1);
    addChild(bdwBackground);
    addChild(bdwLight);
}

void ActivateKnobSwitch::addFrames() {
    static const char* const kinds[] = {"power", "extended", "vintage"};
    const rack::math::Vec centre = box.getCenter();
    const std::string stem = std::string("res/devazazivi/activate-") + kinds[kind % 3] + "-";
    addFrame(rack::window::Svg::load(rack::asset::plugin(pluginInstance, stem + "off.svg")));
    addFrame(rack::window::Svg::load(rack::asset::plugin(pluginInstance, stem + "on.svg")));
    box.pos = centre.minus(box.size.div(2));
}

void ActivateKnobSwitch::plusPath(NVGcontext* vg) {
    const float w = box.size.x, h = box.size.y;
    nvgBeginPath(vg);
    nvgRoundedRect(vg, w / 2 - mmPx(0.3f), mmPx(0.6f), mmPx(0.6f), h - mmPx(1.2f), mmPx(0.3f));
    nvgRoundedRect(vg, mmPx(0.6f), h / 2 - mmPx(0.3f), w - mmPx(1.2f), mmPx(0.6f), mmPx(0.3f));
}

void ActivateKnobSwitch::vPath(NVGcontext* vg) {
    const float w = box.size.x, h = box.size.y, m = mmPx(0.9f);
    nvgBeginPath(vg);
    nvgMoveTo(vg, m, m);
    nvgLineTo(vg, w / 2, h - m);
    nvgLineTo(vg, w - m, m);
}

void ActivateKnobSwitch::drawBackground(NVGcontext* vg) {
    const NVGcolor face = hoverColor(style()->getColor(QZStyle::POWER_UNLIT), isHovered);
    const NVGcolor outline = style()->getColor(QZStyle::PANEL_LINE);
    const rack::math::Vec c = box.size.div(2);
    switch (kind) {
        case EXTENDED:
            plusPath(vg);
            nvgStrokeColor(vg, outline);
            nvgStrokeWidth(vg, 1.2f);
            nvgStroke(vg);
            nvgFillColor(vg, face);
            nvgFill(vg);
            break;
        case VINTAGE:
            vPath(vg);
            nvgLineCap(vg, NVG_ROUND);
            nvgStrokeColor(vg, outline);
            nvgStrokeWidth(vg, 2.f);
            nvgStroke(vg);
            vPath(vg);
            nvgLineCap(vg, NVG_BUTT);
            nvgStrokeColor(vg, face);
            nvgStrokeWidth(vg, 1.f);
            nvgStroke(vg);
            break;
        default:
            nvgBeginPath(vg);
            nvgCircle(vg, c.x, c.y, coreRadius);
            nvgFillColor(vg, face);
            nvgFill(vg);
            nvgStrokeColor(vg, outline);
            nvgStrokeWidth(vg, 0.75f);
            nvgStroke(vg);
            break;
    }
}

void ActivateKnobSwitch::drawLight(NVGcontext* vg) {
    rack::engine::ParamQuantity* pq = getParamQuantity();
    if (!pq || pq->getValue() < 0.5f) return;
    const float halo = rack::settings::haloBrightness;
    const NVGcolor lit = style()->getColor(QZStyle::POWER_LIT);
    const rack::math::Vec c = box.size.div(2);
    const float w = box.size.x;
    switch (kind) {
        case EXTENDED:
            plusPath(vg);
            nvgFillColor(vg, lit);
            nvgFill(vg);
            break;
        case VINTAGE:
            if (halo > 0) {
                for (float width : {3.f, 4.f}) {
                    vPath(vg);
                    nvgLineCap(vg, NVG_ROUND);
                    nvgStrokeColor(vg, nvgTransRGBAf(lit, halo / 2));
                    nvgStrokeWidth(vg, width);
                    nvgStroke(vg);
                }
                drawBackground(vg);
            }
            vPath(vg);
            nvgLineCap(vg, NVG_BUTT);
            nvgStrokeColor(vg, lit);
            nvgStrokeWidth(vg, 1.f);
            nvgStroke(vg);
            break;
        default:
            if (halo > 0) {
                nvgBeginPath(vg);
                nvgCircle(vg, c.x, c.y, w / 2);
                nvgFillPaint(vg, nvgRadialGradient(vg, c.x, c.y, coreRadius, w / 2, nvgTransRGBAf(lit, halo),
                                                   nvgTransRGBAf(lit, 0.f)));
                nvgFill(vg);
                drawBackground(vg);
            }
            nvgBeginPath(vg);
            nvgCircle(vg, c.x, c.y, 0.9f * coreRadius);
            nvgFillColor(vg, lit);
            nvgFill(vg);
            break;
    }
}

void ActivateKnobSwitch::step() {
    if (rack::settings::haloBrightness != lastHaloBrightness) {
        lastHaloBrightness = rack::settings::haloBrightness;
        bdwBackground->dirty = bdwLight->dirty = true;
    }
    Switch::step();
}

void ActivateKnobSwitch::onEnter(const EnterEvent& e) {
    isHovered = true;
    bdwBackground->dirty = true;
    e.consume(this);
    ParamWidget::onEnter(e);
}

void ActivateKnobSwitch::onLeave(const LeaveEvent& e) {
    isHovered = false;
    bdwBackground->dirty = true;
    e.consume(this);
    ParamWidget::onLeave(e);
}

void ActivateKnobSwitch::onChange(const ChangeEvent&) {
    bdwBackground->dirty = bdwLight->dirty = true;
}

// ---- round glowing buttons

template <class Base>
GlowOverlayHoverButton<Base>::GlowOverlayHoverButton() : coreRadius(mmPx(1.375f)) {
    svgWidget = new rack::widget::SvgWidget;
    bdwBackground = nullptr;
    bdwLight = nullptr;
    bdwShadow = nullptr;
    onStyleChanged();
    this->box.size = svgWidget->box.size;
    const rack::math::Vec size = this->box.size;
    bdwBackground = new BufferedDrawFunctionWidget(rack::math::Vec(0, 0), size,
                                                   [this](NVGcontext* vg) { drawBackground(vg); });
    bdwLight = new BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), size, [this](NVGcontext* vg) { drawLight(vg); }, 1);
    this->addChild(svgWidget);
    this->addChild(bdwBackground);
    this->addChild(bdwLight);
    bdwShadow = new BufferedDrawFunctionWidget(rack::math::Vec(-2.f, mmPx(0.5f) - 2.f),
                                               size.plus(rack::math::Vec(4, 4)),
                                               [this](NVGcontext* vg) { drawShadow(vg); });
    this->addChildBottom(bdwShadow);
}

template <class Base>
void GlowOverlayHoverButton<Base>::onStyleChanged() {
    svgWidget->setSvg(rack::window::Svg::load(
        rack::asset::plugin(pluginInstance, style()->skinAssetDir() + "/components/mod-button.svg")));
    for (BufferedDrawFunctionWidget* w :
         {bdwBackground, static_cast<BufferedDrawFunctionWidget*>(bdwLight), bdwShadow})
        if (w) w->dirty = true;
}

template <class Base>
void GlowOverlayHoverButton<Base>::drawBackground(NVGcontext* vg) {
    if (isLit) return;
    const rack::math::Vec c = this->box.size.div(2);
    nvgBeginPath(vg);
    nvgCircle(vg, c.x, c.y, coreRadius);
    nvgFillColor(vg, hoverColor(style()->getColor(QZStyle::BUTTON_UNLIT), isHovered));
    nvgFill(vg);
}

template <class Base>
void GlowOverlayHoverButton<Base>::drawLight(NVGcontext* vg) {
    if (!isLit) return;
    const float halo = rack::settings::haloBrightness;
    const rack::math::Vec c = this->box.size.div(2);
    const float r = mmPx(buttonSizeMM / 2.f);
    const NVGcolor lit = style()->getColor(QZStyle::BUTTON_LIT);
    if (halo > 0) {
        nvgBeginPath(vg);
        nvgRect(vg, c.x - r, c.y - r, 2 * r, 2 * r);
        nvgFillPaint(vg, nvgRadialGradient(vg, c.x, c.y, coreRadius, r, rack::color::mult(lit, halo),
                                           nvgRGBAf(0, 0, 0, 0)));
        nvgFill(vg);
    }
    nvgBeginPath(vg);
    nvgCircle(vg, c.x, c.y, coreRadius);
    nvgFillColor(vg, lit);
    nvgFill(vg);
}

template <class Base>
void GlowOverlayHoverButton<Base>::drawShadow(NVGcontext* vg) {
    if (!QZStyle::getShowShadows()) return;
    const float s = buttonSizeMM;
    const rack::math::Vec size = bdwShadow->box.size;
    const rack::math::Vec c = size.div(2);
    nvgBeginPath(vg);
    nvgEllipse(vg, c.x, c.y, mmPx((s - 0.5f) / 2), mmPx(s * 0.9911f / 2));
    nvgFillColor(vg, style()->getColor(QZStyle::SHADOW_BASE));
    nvgFill(vg);
    nvgSave(vg);
    nvgScissor(vg, 0, size.y / 2, size.x, size.y / 2);
    const float cy = c.y + mmPx(0.375f), ry = mmPx(s * 1.0222f / 2);
    nvgBeginPath(vg);
    nvgEllipse(vg, c.x, cy, mmPx((s - 0.5f) / 2), ry);
    nvgFillPaint(vg, nvgLinearGradient(vg, c.x, cy + ry / 2, c.x, cy + ry,
                                       style()->getColor(QZStyle::SHADOW_GRADIENT_START),
                                       style()->getColor(QZStyle::SHADOW_GRADIENT_END)));
    nvgFill(vg);
    nvgRestore(vg);
}

template <class Base>
void GlowOverlayHoverButton<Base>::step() {
    if (rack::settings::haloBrightness != lastHaloBrightness) {
        lastHaloBrightness = rack::settings::haloBrightness;
        bdwBackground->dirty = bdwLight->dirty = true;
    }
    rack::app::ParamWidget::step();
}

template <class Base>
void GlowOverlayHoverButton<Base>::onEnter(const rack::widget::Widget::EnterEvent& e) {
    isHovered = true;
    bdwBackground->dirty = true;
    e.consume(this);
    rack::app::ParamWidget::onEnter(e);
}

template <class Base>
void GlowOverlayHoverButton<Base>::onLeave(const rack::widget::Widget::LeaveEvent& e) {
    isHovered = false;
    bdwBackground->dirty = true;
    e.consume(this);
    rack::app::ParamWidget::onLeave(e);
}

template struct GlowOverlayHoverButton<rack::app::ParamWidget>;

void MomentaryParamButton::onButton(const ButtonEvent& e) {
    if (e.action != GLFW_PRESS && e.action != GLFW_RELEASE) return;
    isLit = e.action == GLFW_PRESS;
    bdwBackground->dirty = bdwLight->dirty = true;
    if (rack::engine::ParamQuantity* pq = getParamQuantity()) pq->setValue(isLit ? 1.f : 0.f);
    e.consume(this);
}

ModToggleParamButton::ModToggleParamButton() {
    const std::string folder = style()->skinAssetDir() + "/components";
    addFrame(rack::window::Svg::load(rack::asset::plugin(pluginInstance, folder + "/mod-button.svg")));
    addFrame(rack::window::Svg::load(rack::asset::plugin(pluginInstance, folder + "/mod-button-on.svg")));
}

}  // namespace vlk::brevoqz_rack::widgets
