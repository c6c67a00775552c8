#include "digitalringmod/DigitalRingModWidget.h"

#include "digitalringmod/DigitalRingMod.h"
#include "widgets/Buttons.h"
#include "widgets/DisplayControls.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"

namespace vlk::brevoqz_rack::digitalrm::ui {

DigitalRingModWidget::DigitalRingModWidget(DigitalRingMod* module) {
    using rack::math::Vec;
    using style::QZStyle;
    setModule(module);
    box.size = Vec(90, 380);
    addChild(new widgets::Background(box.size, "", "other", "blank6hp"));
    auto* title = widgets::Label::createWithBaselineBox(Vec(0, 0), Vec(box.size.x, 18.588f), "CXOR", 10.5f,
                                                        QZStyle::LABEL_TEXT);
    title->letterSpacing = 0.7f;
    addChild(title);

    const float columns[2] = {24.331f, 65.669f};
    auto label = [&](float column, float y, const std::string& text, QZStyle::Colors role) {
        addChild(widgets::Label::createWithBaselineBox(Vec(column - 20.669f, y), Vec(41.339f, 14.764f), text,
                                                       7.2f, role));
    };
    for (int u = 0; u < 2; ++u) {
        const float dy = 171.26f * u;
        for (auto [y, first] : {std::pair{80.669f, 4 * u}, std::pair{124.488f, 4 * u + 2}}) {
            for (int side = 0; side < 2; ++side) {
                auto* port = rack::createInputCentered<widgets::Port>(Vec(columns[side], y + dy), module,
                                                                      first + side);
                port->auxSendInputMenu = true;
                port->stereoCompanionId = first + 1 - side;
                addInput(port);
            }
        }
        label(columns[0], 92.135f + dy, "B: LEFT", QZStyle::LABEL_TEXT);
        label(columns[1], 92.135f + dy, "B: RIGHT", QZStyle::LABEL_TEXT);
        label(columns[0], 48.189f + dy, "A: LEFT", QZStyle::LABEL_TEXT);
        label(columns[1], 48.189f + dy, "A: RIGHT", QZStyle::LABEL_TEXT);

        auto* plate = new widgets::OutputDecoration;
        plate->box.pos = Vec(6.319f, 140.114f + dy);
        plate->box.size = Vec(77.362f, 42.f);
        plate->setup();
        addChild(plate);
        for (int side = 0; side < 2; ++side) {
            auto* port = rack::createOutputCentered<widgets::Port>(Vec(columns[side], 166.83f + dy), module,
                                                                   2 * u + side);
            port->mixerOutputMenu = true;
            port->auxSendInputMenu = true;
            port->neighborOutputMenu = true;
            port->stereoCompanionId = 2 * u + 1 - side;
            addOutput(port);
        }
        label(columns[0], 136.426f + dy, "LEFT", QZStyle::OUTPUT_LABEL_TEXT);
        label(columns[1], 136.426f + dy, "RIGHT", QZStyle::OUTPUT_LABEL_TEXT);

        auto* lcd = new widgets::LCDBackground;
        lcd->setup(Vec(7.085f, 32.669f + dy), Vec(75.83f, 17.f));
        addChild(lcd);
        auto* display = widgets::PlotAreaMenuItem::create(Vec(7.085f, 32.669f + dy), Vec(75.83f, 17.f - 4.4f),
                                                          module, DigitalRingMod::ALGORITHM_1 + u);
        display->upcaseDisplay = false;
        display->centerDisplay = true;
        display->onShowMenu = [display] {
            display->destroyTooltip();
            display->createContextMenu();
        };
        addParam(display);
    }

    auto* link = rack::createParamCentered<widgets::ActivateKnobSwitch>(Vec(45.f, 251.929f), module,
                                                                        DigitalRingMod::LINK);
    addChild(link);
    addLCDDisplays();
    resetStyleCouplingToModule();
}

}  // namespace vlk::brevoqz_rack::digitalrm::ui
