#pragma once
// The passive pieces of every panel: the skinned face (or a "Missing Panel" placeholder) with its
// title, centred baseline labels (fixed or recomputed from the module each frame), bracketed group
// captions and the shaded backdrop behind outputs. Colours, fonts and art come from the style at
// drawing time.
#include <functional>
#include <string>

#include <rack.hpp>

#include "framework/QZStyle.h"
#include "widgets/BufferedDrawFunctionWidget.h"

namespace vlk::brevoqz_rack::modules {
class QZModule;
}

namespace vlk::brevoqz_rack::widgets {

/** Panel geometry is in millimetres on the hardware's panels. */
constexpr float pixelsPerMillimetre = 2.952756f;

struct Label;

struct Background : rack::widget::TransparentWidget, style::StyleParticipant {
    std::string panelName;   // the SVG's name without extension ("BlankVCO", "blank6hp" ...)
    std::string panelGroup;  // its folder under the skin's "panels" ("vco", "fx", "other")
    std::string title;
    Label* titleLabel = nullptr;
    rack::app::SvgPanel* panelSvgWidget = nullptr;
    BufferedDrawFunctionWidget* placeholder = nullptr;

    Background(rack::math::Vec size, const std::string& title, const std::string& panelGroup,
               const std::string& panelName);
    void onStyleChanged() override;
    void drawPlaceholder(NVGcontext* vg);
};

struct Label : BufferedDrawFunctionWidget, style::StyleParticipant {
    std::string text;
    float fontSizePt = 7.2f;
    float letterSpacing = 0.f;
    float baselineDrop = 4.f;  // from the baseline to the bottom of the box, for descenders
    style::QZStyle::Colors colorRole = style::QZStyle::LABEL_TEXT;
    modules::QZModule* module = nullptr;
    std::function<std::string(modules::QZModule*)> dynamicText;
    bool hasDynamicText = false;
    std::string lastDynamicText;

    Label(rack::math::Vec pos, rack::math::Vec size);
    /** The text's baseline on the bottom edge of the box given; the box grows by 4 px below. */
    static Label* createWithBaselineBox(const rack::math::Vec& pos, const rack::math::Vec& size,
                                        std::string text, float fontSizePt = 7.2f,
                                        style::QZStyle::Colors colorRole = style::QZStyle::LABEL_TEXT);
    void step() override;
    void onStyleChanged() override { dirty = true; }
    void drawText(NVGcontext* vg);
};

/** A bold caption over a group of controls with a bracket down both sides. */
struct GroupLabel : rack::widget::TransparentWidget, style::StyleParticipant {
    BufferedDrawFunctionWidget* bdw = nullptr;
    std::string text;
    bool shortLeft = false;
    bool shortRight = false;

    void setup();
    static GroupLabel* createAboveCenterWithColSpan(const std::string& text, const rack::math::Vec& centerMM,
                                                    float columns, float columnWidthMM);
    void onStyleChanged() override {
        if (bdw) bdw->dirty = true;
    }
    void drawCaption(NVGcontext* vg);
};

/** The rounded, shaded backdrop behind an output jack and its caption. */
struct OutputDecoration : rack::widget::Widget, style::StyleParticipant {
    BufferedDrawFunctionWidget* bdw = nullptr;

    void setup();
    void onStyleChanged() override {
        if (bdw) bdw->dirty = true;
    }
    void drawBackdrop(NVGcontext* vg);
};

}  // namespace vlk::brevoqz_rack::widgets
