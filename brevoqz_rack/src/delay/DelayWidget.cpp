#include "delay/DelayWidget.h"

#include "delay/Delay.h"
#include "panel/PanelHelpers.h"
#include "panel/LayoutEngine.h"
#include "widgets/Buttons.h"
#include "widgets/PanelDecorations.h"

namespace vlk::brevoqz_rack::delay::ui {

namespace {
using M = Delay;
using layout::LayoutItem;
constexpr float k = widgets::pixelsPerMillimetre;

}  // namespace

int DelayWidget::modulatorParamId(int id, int i) {
    return M::FIRST_DEPTH + 4 * id + i;
}

DelayWidget::DelayWidget(Delay* module) {
    using Engine = layout::LayoutEngine<DelayWidget, 0, M::CLOCK_IN>;
    setModule(module);
    box.size = rack::math::Vec(180, 380);
    addChild(new widgets::Background(box.size, "DELAY", "fx", "BlankNoDisplay"));

    const LayoutItem items[] = {
        widgets::placedItem(LayoutItem::KNOB14, "LEFT", M::TIME_L, 13.48f, 26.5f),
        widgets::placedItem(LayoutItem::KNOB14, "RIGHT", M::TIME_R, 47.48f, 26.5f),
        widgets::placedItem(LayoutItem::KNOB9, "FINE", M::TIME_TWEAK, 30.48f, 29.f),
        widgets::placedItem(LayoutItem::KNOB9, "DEPTH", M::FEEDBACK, 9.48f, 51.f),
        widgets::placedItem(LayoutItem::KNOB9, "CROSS", M::CROSSFEED, 23.48f, 51.f),
        LayoutItem::createGrouplabel("FEEDBACK", 9.48f, 51.f, 2.f),
        widgets::placedItem(LayoutItem::KNOB9, "LO", M::LOCUT, 37.48f, 51.f),
        widgets::placedItem(LayoutItem::KNOB9, "HI", M::HICUT, 51.48f, 51.f),
        LayoutItem::createGrouplabel("EQ", 37.48f, 51.f, 2.f),
        widgets::placedItem(LayoutItem::INPUT_PORT, "CLOCK", M::CLOCK_IN, 9.48f, 71.f),
        widgets::placedItem(LayoutItem::KNOB9, "RATE", M::MOD_RATE, 23.48f, 71.f),
        widgets::placedItem(LayoutItem::KNOB9, "DEPTH", M::MOD_DEPTH, 37.48f, 71.f),
        LayoutItem::createGrouplabel("MOD", 23.48f, 71.f, 2.f),
        widgets::placedItem(LayoutItem::KNOB9, "MIX", M::MIX, 51.48f, 71.f),
        widgets::placedItem(LayoutItem::LCD_BACKGROUND, "", -1, -1.f, 14.9f),
    };
    for (const LayoutItem& i : items) Engine::layoutItem(this, i, "Delay");

    auto* readout = new TimeDisplay;
    readout->box.pos = rack::math::Vec(15, 27.608f);
    readout->box.size = rack::math::Vec(150, 13.287f);
    readout->module = module;
    readout->bdw = new widgets::BufferedDrawFunctionWidget(
        rack::math::Vec(0, 0), readout->box.size, [readout](NVGcontext* vg) { readout->drawReadout(vg); });
    readout->addChild(readout->bdw);
    addChild(readout);

    Engine::addModulationSection(this, M::MOD_INPUT, M::NUM_PARAMS, 14.f, 0.f);
    Engine::createLeftRightInputLabels(this, "LEFT", "RIGHT");
    widgets::addBottomStereoRow(this, module, M::INPUT_L, M::INPUT_R, M::OUTPUT_L, M::OUTPUT_R);
    addLCDDisplays();
    resetStyleCouplingToModule();
}

void DelayWidget::selectModulator(int n) {
    widgets::toggleModulationButton(this, M::NUM_PARAMS, n);
}

void DelayWidget::appendModuleSpecificMenu(rack::ui::Menu* menu) {
    if (!module) return;
    addClockMenu<Delay>(menu);
    menu->addChild(new rack::ui::MenuSeparator);
    menu->addChild(rack::createMenuLabel("Delay Line Clipping"));
    addSelectionMenu(menu, module->paramQuantities[M::CLIP_MODE],
                     {{"No Clipper (Potentially Unbounded)", M::NO_CLIP},
                      {"Softclip @+/-5V (Brevo VST Behavior)", M::SOFT_5V},
                      {"Softclip @+/-10V", M::SOFT_10V},
                      {"Hardclip @+/-10V", M::HARD_10V}});
}

void TimeDisplay::step() {
    if (module) {
        std::string l = module->paramQuantities[Delay::TIME_L]->getDisplayValueString();
        std::string r = module->paramQuantities[Delay::TIME_R]->getDisplayValueString();
        if ((l != leftText || r != rightText) && bdw) bdw->dirty = true;
        leftText = std::move(l);
        rightText = std::move(r);
    }
    TransparentWidget::step();
}

void TimeDisplay::drawReadout(NVGcontext* vg) {
    const float w = box.size.x, h = box.size.y;
    nvgBeginPath(vg);
    nvgMoveTo(vg, w / 2, 2.2f);
    nvgLineTo(vg, w / 2, h - 2.2f);
    nvgStrokeWidth(vg, 1);
    nvgStrokeColor(vg, style()->getColor(style::QZStyle::DISPLAY_GRID));
    nvgStroke(vg);
    nvgFontFaceId(vg, style()->fontIdBold(vg));
    nvgFontSize(vg, 9.6f);
    nvgFillColor(vg, style()->getColor(style::QZStyle::DISPLAY_CURVE));
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    nvgText(vg, 0, h / 2, leftText.c_str(), nullptr);
    nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE);
    nvgText(vg, w, h / 2, rightText.c_str(), nullptr);
}

}  // namespace vlk::brevoqz_rack::delay::ui
