#include "delay/DelayLineByFreqExpandedWidget.h"

#include <algorithm>
#include <functional>
#include <string>

#include "delay/DelayLineByFreqExpanded.h"
#include "panel/LayoutEngine.h"
#include "widgets/DisplayControls.h"
#include "widgets/PanelDecorations.h"
#include "panel/PanelHelpers.h"

namespace vlk::brevoqz_rack::delay::ui {

namespace {
using M = DelayLineByFreqExpanded;
using layout::LayoutItem;
constexpr float k = widgets::pixelsPerMillimetre;

}  // namespace

int DelayLineByFreqExpandedWidget::modulatorParamId(int id, int i) {
    return M::depthParamId(id, i);
}

DelayLineByFreqExpandedWidget::DelayLineByFreqExpandedWidget(DelayLineByFreqExpanded* module) {
    using Engine = layout::LayoutEngine<DelayLineByFreqExpandedWidget, 0, -1>;
    setModule(module);
    box.size = rack::math::Vec(180, 380);
    const std::string title = "TUNED DELAY +";
    addChild(new widgets::Background(box.size, title, "fx", "BlankNoDisplay"));

    const float y0 = 28.665f, y1 = 49.833f, y2 = 71.f;
    std::vector<LayoutItem> items{
        widgets::placedItem(LayoutItem::INPUT_PORT, "V/OCT", M::INPUT_VOCT, 9.48f, y2),
        widgets::placedItem(LayoutItem::INPUT_PORT, "LEFT", M::FEEDBACK_L, 23.48f, y2),
        widgets::placedItem(LayoutItem::INPUT_PORT, "RIGHT", M::FEEDBACK_R, 37.48f, y2),
        widgets::placedItem(LayoutItem::KNOB9, "LEVEL", M::FEEDBACK_LEVEL, 51.48f, y2),
        widgets::placedItem(LayoutItem::EXTENDED_SWITCH, "", M::FEEDBACK_RANGE, 51.48f, y2, 1.f),
        LayoutItem::createGrouplabel("FEEDBACK INPUT", 23.48f, y2, 3.f),
        widgets::placedItem(LayoutItem::KNOB9, "FINE L", M::FINE_LEFT, 23.48f, y0),
        widgets::placedItem(LayoutItem::KNOB9, "FINE R", M::FINE_RIGHT, 51.48f, y0),
        widgets::placedItem(LayoutItem::KNOB9, "CENTER", M::VOCT_CENTER, 37.48f, y0),
        LayoutItem::createGrouplabel("V/OCT ADJUST", 23.48f, y0, 3.f),
        widgets::placedItem(LayoutItem::KNOB9, "LP", M::LP_OFFSET, 23.48f, y1),
        widgets::placedItem(LayoutItem::KNOB9, "HP", M::HP_OFFSET, 37.48f, y1),
        widgets::placedItem(LayoutItem::KNOB9, "WET/DRY", M::FILTER_MIX, 51.48f, y1),
        widgets::placedItem(LayoutItem::POWER_SWITCH, "", M::LP_ON, 23.48f, y1, -1.f),
        widgets::placedItem(LayoutItem::POWER_SWITCH, "", M::HP_ON, 37.48f, y1, 1.f),
        LayoutItem::createGrouplabel("FEEDBACK FILTER", 23.48f, y1, 3.f),
        widgets::placedItem(LayoutItem::INPUT_PORT, "EXCITE", M::NOISE_LEVEL, 9.48f, y1),
        widgets::placedItem(LayoutItem::LCD_BACKGROUND, "", -1, -1.f, 17.5925f),
        widgets::placedItem(LayoutItem::KNOB9, "CORRECT", M::CORRECTION, 9.48f, y0),
    };
    items[5].extras["SHORTRIGHT"] = 1.f;
    items[15].extras["SHORTLEFT"] = 1.f;
    items[18].noModulationOverlays = true;
    for (const LayoutItem& i : items) Engine::layoutItem(this, i, title);

    if (widgets::LCDBackground* lcd = widgets::findLCDBackground(this)) {
        auto* meter = new DelayLineMeterWidget;
        meter->box = lcd->box;
        meter->module = module;
        addChild(meter);
    }
    Engine::addModulationSection(this, M::MOD_INPUT, M::NUM_PARAMS, 14.f, 0.f);
    Engine::createLeftRightInputLabels(this, "LEFT", "RIGHT");
    widgets::addBottomStereoRow(this, module, M::INPUT_L, M::INPUT_R, M::OUTPUT_L, M::OUTPUT_R);
    addLCDDisplays();
    resetStyleCouplingToModule();
}

void DelayLineByFreqExpandedWidget::appendModuleSpecificMenu(rack::ui::Menu* menu) {
    if (!module) return;
    menu->addChild(new rack::ui::MenuSeparator);
    menu->addChild(rack::createMenuLabel("Delay Line Limiter"));
    addSelectionMenu(menu, module->paramQuantities[M::CLAMP],
                     {{"Hardclip @+/- 20V", 0}, {"Hardclip @+/- 10V", 1}, {"Hardclip @+/-  5V", 2}});
}

// ---- the level meter

float DelayLineMeterWidget::fill(int i) const {
    const float level = module->meterLevels[i].load(std::memory_order_relaxed);
    return std::min(1.f, std::max(0.f, 0.2f * level));
}

void DelayLineMeterWidget::draw(const DrawArgs& args) {
    if (module) {
        NVGcontext* vg = args.vg;
        const float W = box.size.x, H = box.size.y, Y = box.pos.y;
        const int n = std::max(1, module->nChannels.load(std::memory_order_relaxed));
        nvgBeginPath(vg);
        nvgFontFaceId(vg, style()->fontIdBold(vg));
        nvgFontSize(vg, 9.6f);
        nvgFillColor(vg, style()->getColor(style::QZStyle::DISPLAY_GRID));
        nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
        nvgText(vg, 1, 2, ("Chan: " + std::to_string(n)).c_str(), nullptr);
        const NVGcolor C = style()->getColor(style::QZStyle::DISPLAY_CURVE);
        const float b = (W - 2.952756f) / n;
        for (int i = 0; i < n; ++i) {
            const float h = fill(i) * (H - 1.476378f);
            nvgBeginPath(vg);
            nvgRect(vg, 1.476378f + b * i + 0.2952756f, Y - h, b - 0.5905512f, h);
            nvgFillPaint(
                vg, nvgLinearGradient(vg, 0, 0, 0, 0.9f * H, nvgTransRGBAf(C, 0.8f), nvgTransRGBAf(C, 0.3f)));
            nvgFill(vg);
        }
    }
    Widget::draw(args);
}

void DelayLineMeterWidget::drawLayer(const DrawArgs& args, int layer) {
    if (layer == 1 && module) {
        NVGcontext* vg = args.vg;
        const float W = box.size.x, H = box.size.y, Y = box.pos.y;
        const int n = std::max(1, module->nChannels.load(std::memory_order_relaxed));
        const float b = (W - 2.952756f) / n;
        nvgFillColor(vg, style()->getColor(style::QZStyle::DISPLAY_CURVE));
        for (int i = 0; i < n; ++i) {
            nvgBeginPath(vg);
            nvgRect(vg, 1.476378f + b * i, Y - fill(i) * (H - 1.476378f) - 0.5f, b, 1);
            nvgFill(vg);
        }
    }
    Widget::drawLayer(args, layer);
}

}  // namespace vlk::brevoqz_rack::delay::ui
