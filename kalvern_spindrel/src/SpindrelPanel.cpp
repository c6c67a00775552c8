#include "SpindrelPanel.hpp"

#include <cmath>
#include <cstring>

#include "plugin.hpp"

// ---------------------------------------------------------------------------------------------
// Themes
bool spindrelThemeFromName(const char* name, SpindrelTheme& theme) {
    if (!name) return false;
    if (std::strcmp(name, kSpindrelThemeNames[0]) == 0) {
        theme = SpindrelTheme::Dark;
        return true;
    }
    if (std::strcmp(name, kSpindrelThemeNames[1]) == 0) {
        theme = SpindrelTheme::Light;
        return true;
    }
    return false;
}

void SpindrelThemeState::apply(json_t* widgetObject) {
    if (spindrelThemeFromName(json_string_value(json_object_get(widgetObject, "theme")), chosen))
        followHost = false;
    json_t* follow = json_object_get(widgetObject, "follow_rack");
    if (json_is_boolean(follow)) followHost = json_is_true(follow);
}

json_t* SpindrelThemeState::toJson() const {
    json_t* object = json_object();
    if (!object) return nullptr;
    const SpindrelTheme shown = followHost ? SpindrelTheme::Dark : chosen;
    json_object_set_new(object, "theme", json_string(kSpindrelThemeNames[static_cast<int>(shown)]));
    json_object_set_new(object, "follow_rack", json_boolean(followHost));
    return object;
}

// ---------------------------------------------------------------------------------------------
// The module-panel link
SpindrelWidgetData::~SpindrelWidgetData() {
    if (SpindrelThemePanel* panel = panel_.exchange(nullptr)) panel->widgetDataGone();
    if (json_t* pending = pending_.exchange(nullptr)) json_decref(pending);
}

void SpindrelWidgetData::save(json_t* moduleObject) {
    SpindrelThemePanel* panel = panel_.load();
    json_t* pending = pending_.exchange(nullptr);
    if (!panel && !pending) return;
    SpindrelThemeState state = panel ? panel->themeState() : SpindrelThemeState{};
    // A loaded state the panel has not drawn yet (or a module without a panel) is saved as the
    // panel would save it after taking it, so saving early does not lose it.
    if (pending) {
        state.apply(pending);
        restorePending(pending);
    }
    if (json_t* widget = state.toJson()) json_object_set_new(moduleObject, "widget", widget);
}

void SpindrelWidgetData::load(json_t* moduleObject) {
    json_t* widget = json_object_get(moduleObject, "widget");
    if (!widget) return;
    json_incref(widget);
    if (json_t* previous = pending_.exchange(widget)) json_decref(previous);
}

void SpindrelWidgetData::attach(SpindrelThemePanel* panel) {
    panel_.store(panel);
}

void SpindrelWidgetData::detach(SpindrelThemePanel* panel) {
    SpindrelThemePanel* expected = panel;
    panel_.compare_exchange_strong(expected, nullptr);
}

void SpindrelWidgetData::restorePending(json_t* pending) {
    // A newer load may have arrived meanwhile; it wins.
    json_t* expected = nullptr;
    if (!pending_.compare_exchange_strong(expected, pending)) json_decref(pending);
}

// ---------------------------------------------------------------------------------------------
// Skinned controls and ports
namespace {

constexpr float kPixelsPerMillimetre = 2.952756f;
constexpr float kKnobAngle = 0.83f * static_cast<float>(M_PI);

const std::string& themed(SpindrelTheme theme, const std::string& dark, const std::string& light) {
    return theme == SpindrelTheme::Light ? light : dark;
}

}  // namespace

rack::math::Vec SpindrelPos(float x, float y) {
    return rack::math::Vec(x * kPixelsPerMillimetre, y * kPixelsPerMillimetre);
}

SpindrelSkinnedKnobConfig spindrelKnobConfig(const char* dark, const char* light, rack::math::Vec position) {
    return {dark, light, position};
}

SpindrelSkinnedPortConfig spindrelPortConfig(const char* dark, const char* light, rack::math::Vec position) {
    return {dark, light, position};
}

SpindrelSkinnedSwitchConfig spindrelSwitchConfig(const char* onDark, const char* onLight, const char* offDark,
                                                 const char* offLight, rack::math::Vec position) {
    return {onDark, onLight, offDark, offLight, position};
}

SpindrelSkinnedKnobConfig spindrelLargeKnobConfig(float x, float y) {
    return spindrelKnobConfig("res/red-knob-large.svg", "res/blue-knob-large.svg", SpindrelPos(x, y));
}

SpindrelSkinnedKnobConfig spindrelSmallKnobConfig(float x, float y) {
    return spindrelKnobConfig("res/red-knob-small.svg", "res/blue-knob-small.svg", SpindrelPos(x, y));
}

SpindrelSkinnedPortConfig spindrelJackConfig(float x, float y) {
    return spindrelPortConfig("res/dark-port.svg", "res/light-port.svg", SpindrelPos(x, y));
}

SpindrelSkinnedSwitchConfig spindrelReverseSwitchConfig(float x, float y) {
    return spindrelSwitchConfig("res/dark-rev-switch-on.svg", "res/light-rev-switch-on.svg",
                                "res/dark-rev-switch-off.svg", "res/light-rev-switch-off.svg",
                                SpindrelPos(x, y));
}

SpindrelSkinnedSwitchConfig spindrelInvertSwitchConfig(float x, float y) {
    return spindrelSwitchConfig("res/dark-inv-switch-on.svg", "res/light-inv-switch-on.svg",
                                "res/dark-inv-switch-off.svg", "res/light-inv-switch-off.svg",
                                SpindrelPos(x, y));
}

SpindrelSkinnedSwitchConfig spindrelSyncButtonConfig(float x, float y) {
    return spindrelSwitchConfig("res/dark-sync-switch-on.svg", "res/light-sync-switch-on.svg",
                                "res/dark-sync-switch-off.svg", "res/light-sync-switch-off.svg",
                                SpindrelPos(x, y));
}

std::shared_ptr<rack::window::Svg> spindrelLoadSvg(const std::string& path) {
    return rack::window::Svg::load(rack::asset::plugin(pluginInstance, path));
}

SpindrelSkinnedKnob::SpindrelSkinnedKnob(const SpindrelSkinnedKnobConfig& c) : config(c) {
    minAngle = -kKnobAngle;
    maxAngle = kKnobAngle;
    smooth = false;
    loadTheme(SpindrelTheme::Dark);
}

void SpindrelSkinnedKnob::loadTheme(SpindrelTheme theme) {
    setSvg(spindrelLoadSvg(themed(theme, config.dark, config.light)));
    fb->setDirty();
}

SpindrelSkinnedSnappyKnob::SpindrelSkinnedSnappyKnob(const SpindrelSkinnedKnobConfig& c)
    : SpindrelSkinnedKnob(c) {
    snap = true;
}

SpindrelSkinnedScrew::SpindrelSkinnedScrew(const SpindrelSkinnedScrewConfig& c) : config(c) {
    loadTheme(SpindrelTheme::Dark);
    box.pos = config.position.minus(box.size.div(2.f));
}

void SpindrelSkinnedScrew::loadTheme(SpindrelTheme theme) {
    setSvg(spindrelLoadSvg(themed(theme, config.dark, config.light)));
    fb->setDirty();
}

SpindrelSkinnedSwitch::SpindrelSkinnedSwitch(const SpindrelSkinnedSwitchConfig& c) : config(c) {
    addFrame(spindrelLoadSvg(config.offDark));
    addFrame(spindrelLoadSvg(config.onDark));
}

void SpindrelSkinnedSwitch::onChange(const ChangeEvent& e) {
    rack::app::SvgSwitch::onChange(e);
}

SpindrelSkinnedButton::SpindrelSkinnedButton(const SpindrelSkinnedSwitchConfig& c)
    : SpindrelSkinnedSwitch(c) {
    momentary = true;
}

SpindrelSkinnedPort::SpindrelSkinnedPort(const SpindrelSkinnedPortConfig& c, rack::engine::Module* m, int id,
                                         rack::engine::Port::Type t)
    : config(c) {
    module = m;
    portId = id;
    type = t;
    loadTheme(SpindrelTheme::Dark);
    box.pos = config.position.minus(box.size.div(2.f));
}

void SpindrelSkinnedPort::loadTheme(SpindrelTheme theme) {
    setSvg(spindrelLoadSvg(themed(theme, config.dark, config.light)));
}

SpindrelSkinnedScrew* createSpindrelSkinnedScrew(const SpindrelSkinnedScrewConfig& config) {
    return new SpindrelSkinnedScrew(config);
}

SpindrelSkinnedPort* createSpindrelSkinnedInput(const SpindrelSkinnedPortConfig& config,
                                                rack::engine::Module* module, int portId) {
    return new SpindrelSkinnedPort(config, module, portId, rack::engine::Port::INPUT);
}

SpindrelSkinnedPort* createSpindrelSkinnedOutput(const SpindrelSkinnedPortConfig& config,
                                                 rack::engine::Module* module, int portId) {
    return new SpindrelSkinnedPort(config, module, portId, rack::engine::Port::OUTPUT);
}

// ---------------------------------------------------------------------------------------------
// Display frame
SpindrelDisplay::SpindrelDisplay(rack::math::Vec position, rack::math::Vec size) {
    box.pos = position;
    box.size = size;
}

void SpindrelDisplay::setContent(rack::widget::Widget* widget) {
    content = widget;
    addChild(widget);
}

void SpindrelDisplay::draw(const DrawArgs&) {}

void SpindrelDisplay::drawLayer(const DrawArgs& args, int layer) {
    if (layer != 1 || !content) return;
    nvgGlobalTint(args.vg, nvgRGBAf(1.f, 1.f, 1.f, 1.f));
    drawChild(content, args);
}

// ---------------------------------------------------------------------------------------------
// Display font
bool spindrelSelectDisplayFont(NVGcontext* vg) {
    rack::window::Window* window = APP->window;
    if (!window) return false;
    std::shared_ptr<rack::window::Font> font =
        window->loadFont(rack::asset::plugin(pluginInstance, kSpindrelDisplayFont));
    if (!font || font->handle < 0) return false;
    nvgFontFaceId(vg, font->handle);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mode menus

namespace {

template <class TMode>
void appendModeMenu(rack::ui::Menu* menu, const char* title, TMode* mode) {
    menu->addChild(rack::createIndexSubmenuItem(
        title, mode->getOptions(), [mode] { return static_cast<size_t>(mode->index()); },
        [mode](size_t index) { mode->setIndex(static_cast<uint8_t>(index)); }));
}

}  // namespace

void BeatWidget::appendContextMenu(rack::ui::Menu* menu) {
    if (mode) appendModeMenu(menu, "Beat Mode", mode);
}

void EOCWidget::appendContextMenu(rack::ui::Menu* menu) {
    if (mode) appendModeMenu(menu, "EOC Mode", mode);
}

// ---------------------------------------------------------------------------------------------
// Randomize Filter menu
void spindrelAppendRandomizeFilterMenu(rack::ui::Menu* menu, SpindrelRandomizeMask* mask,
                                       const std::vector<SpindrelRandomizeFilterOption>& options) {
    menu->addChild(rack::createSubmenuItem("Randomize Filter", "", [mask, options](rack::ui::Menu* sub) {
        sub->addChild(rack::createMenuLabel("Parameters that are randomized"));
        for (const SpindrelRandomizeFilterOption& option : options) {
            const uint8_t bit = option.bit;
            sub->addChild(rack::createCheckMenuItem(
                option.name, "", [mask, bit] { return mask->has(bit); }, [mask, bit] { mask->toggle(bit); }));
        }
    }));
}

// ---------------------------------------------------------------------------------------------
// Panel base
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
