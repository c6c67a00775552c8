#pragma once
// The round knobs in four sizes and the vertical fader. A knob is skin art (a still body and a
// turning pointer) plus three layers of its own: a drop shadow, the ring behind the value, and on
// draw layer 1 the value arc, the modulation arc and the value dot.
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

#include <rack.hpp>

#include "framework/QZStyle.h"
#include "widgets/BufferedDrawFunctionWidget.h"

namespace vlk::brevoqz_rack::modules {
class QZModule;
}

namespace vlk::brevoqz_rack::widgets {

/** What knobs and faders share for the panel and the layout engine. */
struct ModulatableKnob {
    virtual ~ModulatableKnob() = default;
    bool isDeactivated = false;
    std::function<bool(modules::QZModule*)> isDeactivatedFn;
    virtual void setIsModEditing(bool b) = 0;
    virtual rack::widget::Widget* asWidget() = 0;
};

struct KnobN : rack::componentlibrary::RoundKnob, style::StyleParticipant, ModulatableKnob {
    static constexpr float halfTurn = 2.443461f;  // 140 degrees either side of the top

    rack::widget::SvgWidget* knobBackgroundWidget;
    float knobSizeMM = -1.f;
    float pointerSizeMM = -1.f;
    float shadowOffsetMM = 0.4f;
    float lowerShadowOffsetMM = 0.375f;
    float shadowWidthMM = -1.f;
    float shadowHeightMM = -1.f;
    float lowerShadowWidthMM = -1.f;
    float lowerShadowHeightMM = -1.f;
    std::string knobPointerSvgName;
    std::string knobBackgroundSvgName;
    bool isModEditing = false;
    // The depth rings drawn round this knob; they keep their own drawing widget.
    std::unordered_set<HasBDW*> modRings;
    BufferedDrawFunctionWidget* bdwRingBackground = nullptr;
    BufferedDrawFunctionWidgetOnLayer* bdwValueRing = nullptr;
    BufferedDrawFunctionWidget* bdwShadow = nullptr;
    std::shared_ptr<rack::window::Svg> pointerSvg;
    float lastModulationDisplayValue = 0.f;
    bool lastBipolar = false;

    KnobN();
    ~KnobN() override;

    rack::widget::Widget* asWidget() override { return this; }
    void setIsModEditing(bool b) override;
    virtual void setupProperties() {}
    void onStyleChanged() override { setupWidgets(); }

    /** Called last by each size's constructor. */
    void completeConstructor();
    void setupWidgets();
    void drawRingBackground(NVGcontext* vg);
    void drawValueRing(NVGcontext* vg);
    void drawShadow(NVGcontext* vg);
    /** The knob's ring radius and centre, in pixels. */
    float ringRadius() const;
    rack::math::Vec center() const { return box.size.div(2); }

    void step() override;
    void onHover(const HoverEvent& e) override;
    void onButton(const ButtonEvent& e) override;
    void onHoverScroll(const HoverScrollEvent& e) override;
    void onLeave(const LeaveEvent& e) override;
    void onDragStart(const DragStartEvent& e) override;
    void onDragEnd(const DragEndEvent& e) override;
    void onDragMove(const DragMoveEvent& e) override;
    void onDragLeave(const DragLeaveEvent& e) override;
    void onChange(const ChangeEvent& e) override;

  private:
    rack::widget::Widget* hostShadow = nullptr;  // removed from the framebuffer, freed with the knob
    modules::QZModule* qzModule();
};

struct Knob9 : KnobN {
    Knob9();
};
struct Knob12 : KnobN {
    Knob12();
};
struct Knob14 : KnobN {
    Knob14();
};
struct Knob16 : KnobN {
    Knob16();
};

/** The vertical fader: the host slider with skin art. */
struct VerticalSlider : rack::app::SvgSlider, style::StyleParticipant, ModulatableKnob {
    std::unordered_set<HasBDW*> modulators;  // the depth bars beside it; freed by the widget tree
    void onStyleChanged() override {}
    rack::widget::Widget* asWidget() override { return this; }
    void setIsModEditing(bool) override {}
    /** backgroundName: "fader_bg.svg" (short) or "fader_bg_25.svg" (long). */
    static VerticalSlider* createCentered(const rack::math::Vec& pos, rack::engine::Module* module,
                                          int paramId, const std::string& backgroundName);
};

}  // namespace vlk::brevoqz_rack::widgets
