#include "SpindrelSkinned.hpp"

#include <cmath>

#include "plugin.hpp"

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
