#include "unisonhelper/UnisonHelperWidget.h"

#include <string>

#include "BrevoQZ.h"
#include "panel/LayoutEngine.h"
#include "widgets/Buttons.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"

namespace vlk::brevoqz_rack::unisonhelper::ui {

namespace {
constexpr float k = widgets::pixelsPerMillimetre;
using style::QZStyle;
using Item = layout::LayoutItem;
using Engine = layout::LayoutEngine<UnisonHelperWidget, 0, -1>;

Item item(Item::Type type, const std::string& label, int id, float x, float y, float span = 0.f) {
    Item i;
    i.type = type;
    i.label = label;
    i.id = id;
    i.xMM = x;
    i.yMM = y;
    i.span = span;
    return i;
}

widgets::Port* stereoOutput(rack::math::Vec centre, rack::engine::Module* module, int id, int companion) {
    auto* port = rack::createOutputCentered<widgets::Port>(centre, module, id);
    port->mixerOutputMenu = true;
    port->neighborOutputMenu = true;
    port->stereoCompanionId = companion;
    return port;
}
}  // namespace

bool refreshStatusLabel(widgets::PlotAreaLabel* label, const modules::StatusText& status, uint32_t& seen) {
    const uint32_t version = status.version();
    if (!label || version == seen) return false;
    std::string text;
    if (!status.read(text)) return false;  // a write raced every try: the next frame reads it
    seen = version;
    if (text == label->label) return false;
    label->label = text;
    if (label->bdw) label->bdw->dirty = true;
    return true;
}

UnisonHelperWidget::UnisonHelperWidget(UnisonHelper* module) {
    using U = UnisonHelper;
    setModule(module);
    box.size = rack::math::Vec(width, height);
    addChild(new widgets::Background(box.size, "UNISON", "fx", "BlankNoDisplay"));

    std::vector<Item> items;
    for (int n = 1; n <= 4; ++n)
        items.push_back(item(Item::INPUT_PORT, "VCO " + std::to_string(n), U::SUB_VCO_AUDIO_0 + n - 1,
                             9.48f + 14.f * (n - 1), 55.f));
    for (int n = 1; n <= 4; ++n)
        items.push_back(item(Item::OUTPUT_PORT, "V/O " + std::to_string(n), U::SUB_VCO_VOCT_0 + n - 1,
                             9.48f + 14.f * (n - 1), 71.f));
    items.push_back(item(Item::KNOB9, "DETUNE", U::DETUNE, 37.48f, 22.2618f));
    items.push_back(item(Item::EXTENDED_SWITCH, "", U::DETUNE_EXTEND, 37.48f, 22.2618f, 1.f));
    Item voices = item(Item::KNOB16, "VOICES", U::VOICE_COUNT, 16.48f, 30.6309f);
    voices.noModulationOverlays = true;
    items.push_back(voices);
    items.push_back(item(Item::KNOB9, "DRIFT", U::DRIFT, 51.48f, 22.2618f));
    items.push_back(item(Item::KNOB9, "", U::LOW_CUT, 37.48f, 39.f));
    items.push_back(item(Item::POWER_SWITCH, "", U::LOW_CUT_ENABLED, 37.48f, 39.f, 1.f));
    items.push_back(item(Item::KNOB9, "", U::HIGH_CUT, 51.48f, 39.f));
    items.push_back(item(Item::POWER_SWITCH, "", U::HIGH_CUT_ENABLED, 51.48f, 39.f, 1.f));
    items.push_back(item(Item::LABEL, "LO - CUT - HI", -1, 37.48f, 39.f, 2.f));
    Item lcd;
    lcd.type = Item::LCD_BACKGROUND;
    lcd.xMM = -1.f;
    lcd.yMM = 13.9016f;
    items.push_back(lcd);

    for (size_t i = 0; i < items.size(); ++i) {
        if (i == 4) {
            // The backdrop of the sub-VCO output row, behind the four outputs.
            auto* backdrop = new widgets::OutputDecoration;
            backdrop->box.pos = rack::math::Vec(4.08f * k, 66.3f * k);
            backdrop->box.size = rack::math::Vec(52.8f * k, 14.4f * k);
            backdrop->setup();
            addChild(backdrop);
        }
        Engine::layoutItem(this, items[i], "UNISON");
    }

    if (auto* bg = getFirstDescendantOfType<widgets::LCDBackground>()) {
        const rack::math::Vec p = bg->box.pos, s = bg->box.size;
        const float rowTop = p.y + s.y - 6.f * k;
        auto* character = widgets::PlotAreaMenuItem::create(
            rack::math::Vec(p.x, rowTop), rack::math::Vec(s.x - 1.f * k, 5.f * k), module, U::CHARACTER);
        character->onShowMenu = [character] {
            if (auto* q = character->getParamQuantity())
                QZModuleWidget::addSelectionMenu(rack::createMenu<rack::ui::Menu>(), q);
        };
        rack::app::ModuleWidget::addParam(character);
        statusLabel = widgets::PlotAreaLabel::create(rack::math::Vec(p.x + 1.f * k, rowTop),
                                                     rack::math::Vec(s.x - 10.f * k, 5.f * k));
        addChild(statusLabel);
    }

    Engine::addModulationSection(this, U::FIRST_MOD_INPUT, U::NUM_PARAMS, 14.f, 0.f);
    Engine::createLeftRightInputLabels(this, "V/OCT", "");
    addChild(rack::createInputCentered<widgets::Port>(rack::math::Vec(9.48f * k, 114.5f * k), module,
                                                      U::VOCT_INPUT));
    addChild(stereoOutput(rack::math::Vec(37.48f * k, 114.5f * k), module, U::OUTPUT_L, U::OUTPUT_R));
    addChild(stereoOutput(rack::math::Vec(51.48f * k, 114.5f * k), module, U::OUTPUT_R, U::OUTPUT_L));
    addLCDDisplays();
    resetStyleCouplingToModule();
}

void UnisonHelperWidget::step() {
    if (auto* m = dynamic_cast<UnisonHelper*>(module))
        refreshStatusLabel(statusLabel, m->statusText, statusSeen);
    QZModuleWidget::step();
}

}  // namespace vlk::brevoqz_rack::unisonhelper::ui
