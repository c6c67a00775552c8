#include "widgets/PanelDecorations.h"

#include "BrevoQZ.h"

namespace vlk::brevoqz_rack::widgets {

using style::QZStyle;

Background::Background(rack::math::Vec size, const std::string& title, const std::string& panelGroup,
                       const std::string& panelName)
    : panelName(panelName), panelGroup(panelGroup), title(title) {
    box.size = size;
    onStyleChanged();
}

void Background::onStyleChanged() {
    const std::string path = style()->skinAssetDir() + "/panels/" + panelGroup + "/" + panelName + ".svg";
    std::shared_ptr<rack::window::Svg> svg =
        rack::window::Svg::load(rack::asset::plugin(pluginInstance, path));
    if (svg && svg->handle) {
        const bool created = !panelSvgWidget;
        if (created) panelSvgWidget = new rack::app::SvgPanel;
        panelSvgWidget->box = rack::math::Rect(rack::math::Vec(0, 0), box.size);
        panelSvgWidget->setBackground(svg);
        if (created) addChild(panelSvgWidget);
        // One placeholder at most, and none once art loads: a skin that has the face shows it.
        if (placeholder) {
            removeChild(placeholder);
            delete placeholder;
            placeholder = nullptr;
        }
    } else if (!placeholder) {
        placeholder = new BufferedDrawFunctionWidget(rack::math::Vec(0, 0), box.size,
                                                     [this](NVGcontext* vg) { drawPlaceholder(vg); });
        addChild(placeholder);
    }
    if (!titleLabel && !title.empty()) {
        titleLabel =
            Label::createWithBaselineBox(rack::math::Vec(0, 0), rack::math::Vec(box.size.x, 18.587599f),
                                         title, 10.5f, QZStyle::LABEL_TEXT);
        titleLabel->letterSpacing = 0.7f;
        addChild(titleLabel);
    }
    // Keep the title above whatever face or placeholder a style change added.
    if (titleLabel) {
        removeChild(titleLabel);
        addChild(titleLabel);
    }
}

void Background::drawPlaceholder(NVGcontext* vg) {
    const float w = box.size.x, h = box.size.y;
    nvgBeginPath(vg);
    nvgRect(vg, 0, 0, w, h);
    nvgFillColor(vg, nvgRGB(80, 80, 96));
    nvgFill(vg);
    nvgStrokeColor(vg, nvgRGB(255, 0, 0));
    nvgStroke(vg);
    nvgFontFaceId(vg, style()->fontId(vg));
    nvgFontSize(vg, 17);
    nvgFillColor(vg, nvgRGB(255, 144, 0));
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_BOTTOM);
    nvgText(vg, w / 2, h - 2, "Missing Panel", nullptr);
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_TOP);
    nvgText(vg, w / 2, 2, title.c_str(), nullptr);
}

Label::Label(rack::math::Vec pos, rack::math::Vec size)
    : BufferedDrawFunctionWidget(pos, size, [this](NVGcontext* vg) { drawText(vg); }) {}

Label* Label::createWithBaselineBox(const rack::math::Vec& pos, const rack::math::Vec& size, std::string text,
                                    float fontSizePt, QZStyle::Colors colorRole) {
    auto* label = new Label(pos, rack::math::Vec(size.x, size.y + 4.f));
    label->text = std::move(text);
    label->fontSizePt = fontSizePt;
    label->colorRole = colorRole;
    return label;
}

void Label::step() {
    if (hasDynamicText) {
        std::string now = dynamicText(module);
        if (now != lastDynamicText) {
            dirty = true;
            lastDynamicText = std::move(now);
        }
    }
    BufferedDrawFunctionWidget::step();
}

void Label::drawText(NVGcontext* vg) {
    nvgFontFaceId(vg, style()->fontIdBold(vg));
    const float fontSize = fontSizePt * 96.f / 72.f;
    nvgFontSize(vg, fontSize);
    nvgFillColor(vg, style()->getColor(colorRole));
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_BASELINE);
    nvgTextLetterSpacing(vg, letterSpacing);
    // Always at its own size, even when it is wider than its box.
    const std::string& shown = hasDynamicText ? lastDynamicText : text;
    nvgText(vg, box.size.x / 2, box.size.y - baselineDrop, shown.c_str(), nullptr);
}

void GroupLabel::setup() {
    bdw = new BufferedDrawFunctionWidget(rack::math::Vec(0, 0), box.size,
                                         [this](NVGcontext* vg) { drawCaption(vg); });
    addChild(bdw);
}

GroupLabel* GroupLabel::createAboveCenterWithColSpan(const std::string& text, const rack::math::Vec& centerMM,
                                                     float columns, float columnWidthMM) {
    auto* g = new GroupLabel;
    g->box.pos.x = (centerMM.x - columnWidthMM / 2.f) * pixelsPerMillimetre;
    g->box.pos.y = (centerMM.y - 8.f) * pixelsPerMillimetre - 5.167323f;
    g->box.size.x = columns * columnWidthMM * pixelsPerMillimetre;
    g->box.size.y = 13.287401f;  // 4.5 mm
    g->text = text;
    g->setup();
    return g;
}

void GroupLabel::drawCaption(NVGcontext* vg) {
    const float w = box.size.x, h = box.size.y;
    nvgFontFaceId(vg, style()->fontIdBold(vg));
    nvgFontSize(vg, 8);
    nvgFillColor(vg, style()->getColor(QZStyle::LABEL_TEXT));
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_TOP);
    nvgText(vg, w / 2, 0, text.c_str(), nullptr);
    float bounds[4];
    nvgTextBounds(vg, w / 2, 0, text.c_str(), nullptr, bounds);
    const float y = (bounds[1] + bounds[3]) / 2.f - 0.2952756f;  // 0.1 mm above the text's middle
    constexpr float leg = 3.8385825f;                            // 1.3 mm inside the box
    constexpr float shortening = 7.3818898f;                     // 2.5 mm

    nvgStrokeColor(vg, style()->getColor(QZStyle::PANEL_LINE));
    nvgStrokeWidth(vg, 1.2f);
    nvgBeginPath(vg);
    nvgMoveTo(vg, leg, h - (shortLeft ? shortening : 0.f));
    nvgLineTo(vg, leg, y + 3);
    nvgArcTo(vg, leg, y, leg + 2, y, 2);
    nvgLineTo(vg, bounds[0] - 2, y);
    nvgStroke(vg);
    nvgBeginPath(vg);
    nvgMoveTo(vg, w - leg, h - (shortRight ? shortening : 0.f));
    nvgLineTo(vg, w - leg, y + 3);
    nvgArcTo(vg, w - leg, y, w - leg - 2, y, 2);
    nvgLineTo(vg, bounds[2] + 2, y);
    nvgStroke(vg);
}

void OutputDecoration::setup() {
    if (bdw) return;
    bdw = new BufferedDrawFunctionWidget(rack::math::Vec(0, 0), box.size,
                                         [this](NVGcontext* vg) { drawBackdrop(vg); });
    addChild(bdw);
}

void OutputDecoration::drawBackdrop(NVGcontext* vg) {
    const float w = box.size.x, h = box.size.y;
    nvgBeginPath(vg);
    nvgRoundedRect(vg, 0, 0, w, h, 2.5f);
    nvgFillPaint(vg, nvgLinearGradient(vg, 0, 0, 0, h, style()->getColor(QZStyle::OUTPUT_BACKDROP_TOP),
                                       style()->getColor(QZStyle::OUTPUT_BACKDROP_BOTTOM)));
    nvgFill(vg);
}

}  // namespace vlk::brevoqz_rack::widgets
