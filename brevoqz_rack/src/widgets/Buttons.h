#pragma once
// Two-state controls: the small switch beside a knob (power, extended, vintage), round glowing
// buttons (the momentary one lights while held) and two-frame toggles from the skin's art. Lit
// parts are drawn on layer 1 and glow with the host's halo brightness.
#include <rack.hpp>

#include "framework/QZStyle.h"
#include "widgets/BufferedDrawFunctionWidget.h"

namespace vlk::brevoqz_rack::widgets {

/** A face colour brightened by a fifth while hovered. */
NVGcolor hoverColor(NVGcolor c, bool hovered);

struct ActivateKnobSwitch : rack::app::SvgSwitch, style::StyleParticipant {
    enum Kind : uint8_t { POWER = 0, EXTENDED = 1, VINTAGE = 2 };

    BufferedDrawFunctionWidget* bdwBackground;
    BufferedDrawFunctionWidgetOnLayer* bdwLight;
    float coreRadius;
    uint8_t kind = POWER;
    bool isHovered = false;
    float lastHaloBrightness = 0.f;

    ActivateKnobSwitch();
    /** The kind's off and on frames ("res/devazazivi/activate-<kind>-<off|on>.svg"), keeping the
     * box's centre; set kind first. */
    void addFrames();
    void drawBackground(NVGcontext* vg);
    void drawLight(NVGcontext* vg);
    void onStyleChanged() override {}
    void step() override;
    void onHover(const HoverEvent& e) override { e.consume(this); }
    void onEnter(const EnterEvent& e) override;
    void onLeave(const LeaveEvent& e) override;
    void onChange(const ChangeEvent& e) override;

  private:
    void plusPath(NVGcontext* vg);
    void vPath(NVGcontext* vg);
};

template <class Base>
struct GlowOverlayHoverButton : Base, style::StyleParticipant {
    BufferedDrawFunctionWidget* bdwBackground;
    BufferedDrawFunctionWidgetOnLayer* bdwLight;
    BufferedDrawFunctionWidget* bdwShadow;
    bool isLit = false;
    rack::widget::SvgWidget* svgWidget;
    float buttonSizeMM = 6.5f;
    float coreRadius;
    bool isHovered = false;
    float lastHaloBrightness = 0.f;

    GlowOverlayHoverButton();
    void drawBackground(NVGcontext* vg);
    void drawLight(NVGcontext* vg);
    void drawShadow(NVGcontext* vg);
    void onStyleChanged() override;
    void step() override;
    void onHover(const rack::widget::Widget::HoverEvent& e) override { e.consume(this); }
    void onEnter(const rack::widget::Widget::EnterEvent& e) override;
    void onLeave(const rack::widget::Widget::LeaveEvent& e) override;
};

/** Holds its parameter at 1 while any mouse button is down on it. */
struct MomentaryParamButton : GlowOverlayHoverButton<rack::app::ParamWidget> {
    void onButton(const ButtonEvent& e) override;
};

/** The "Show Mod" toggles: the skin's "mod-button.svg" and "mod-button-on.svg". */
struct ModToggleParamButton : rack::app::SvgSwitch, style::StyleParticipant {
    ModToggleParamButton();
    void onStyleChanged() override {}
};

struct ToggleParamButton : ModToggleParamButton {};

extern template struct GlowOverlayHoverButton<rack::app::ParamWidget>;

}  // namespace vlk::brevoqz_rack::widgets
