#include "SpindrelWidget.hpp"

#include "SpindrelUndoSource.hpp"

SpindrelWidget::SpindrelWidget(const SpindrelSkinnedPanelConfig& config) : panelConfig(config) {
    setPanel(spindrelLoadSvg(panelConfig.dark));
}

SpindrelWidget::~SpindrelWidget() {
    if (widgetData) widgetData->detach(this);
}

void SpindrelWidget::loadInitialTheme() {
    setPanel(spindrelLoadSvg(theme.current == SpindrelTheme::Light ? panelConfig.light : panelConfig.dark));
}

void SpindrelWidget::attachWidgetData(SpindrelWidgetData* data) {
    widgetData = data;
    if (data) data->attach(this);
}

void SpindrelWidget::attachModule(SpindrelWidgetData* data, BeatMode* beatMode, EOCMode* eocMode) {
    attachWidgetData(data);
    beatWidget.mode = beatMode;
    eocWidget.mode = eocMode;
}

void SpindrelWidget::addCornerScrews() {
    const float width = box.size.x;
    for (rack::math::Vec screw : {rack::math::Vec(22.5f, 7.5f), rack::math::Vec(width - 22.5f, 7.5f),
                                  rack::math::Vec(22.5f, 372.5f), rack::math::Vec(width - 22.5f, 372.5f)})
        addChild(createSpindrelSkinnedScrew({"res/dark-hex-screw.svg", "res/light-hex-screw.svg", screw}));
}

void SpindrelWidget::widgetDataGone() {
    widgetData = nullptr;
    beatWidget.mode = nullptr;
    eocWidget.mode = nullptr;
    onModuleGone();
    // The controls and ports look at the module too; from now on they show a preview.
    for (rack::app::ParamWidget* param : getParams()) param->module = nullptr;
    for (rack::app::PortWidget* port : getPorts()) port->module = nullptr;
    module = nullptr;
}

void SpindrelWidget::step() {
    // The widget data lives in the module, so while it is attached the module is alive.
    if (widgetData) {
        if (auto* source = dynamic_cast<SpindrelUndoSource*>(module)) source->flushUndoHistory();
    }
    ModuleWidget::step();
}

void SpindrelWidget::draw(const DrawArgs& args) {
    if (widgetData) {
        if (json_t* pending = widgetData->takePending()) {
            theme.apply(pending);
            json_decref(pending);
        }
    }
    ModuleWidget::draw(args);
}

void SpindrelWidget::appendContextMenu(rack::ui::Menu* menu) {
    menu->addChild(new rack::ui::MenuSeparator);
    beatWidget.appendContextMenu(menu);
    eocWidget.appendContextMenu(menu);
    appendModuleContextMenu(menu);
}
