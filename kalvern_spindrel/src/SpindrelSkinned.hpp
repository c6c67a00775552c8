#pragma once
// Panel parts that carry one piece of SVG art per theme, made from small configuration records
// whose positions are the part's centre in panel pixels.
#include <rack.hpp>

#include <string>

#include "SpindrelTheme.hpp"

class SpindrelSkinned {
  public:
    virtual void loadTheme(SpindrelTheme theme) = 0;
    virtual ~SpindrelSkinned() = default;
};

struct SpindrelSkinnedKnobConfig {
    std::string dark;
    std::string light;
    rack::math::Vec position;
};

struct SpindrelSkinnedPortConfig {
    std::string dark;
    std::string light;
    rack::math::Vec position;
};

struct SpindrelSkinnedScrewConfig {
    std::string dark;
    std::string light;
    rack::math::Vec position;
};

struct SpindrelSkinnedSwitchConfig {
    std::string onDark;
    std::string onLight;
    std::string offDark;
    std::string offLight;
    rack::math::Vec position;
};

struct SpindrelSkinnedPanelConfig {
    const char* dark;
    const char* light;
};

// Millimetres to panel pixels.
rack::math::Vec SpindrelPos(float x, float y);

SpindrelSkinnedKnobConfig spindrelKnobConfig(const char* dark, const char* light, rack::math::Vec position);
SpindrelSkinnedPortConfig spindrelPortConfig(const char* dark, const char* light, rack::math::Vec position);
SpindrelSkinnedSwitchConfig spindrelSwitchConfig(const char* onDark, const char* onLight, const char* offDark,
                                                 const char* offLight, rack::math::Vec position);
// The switches both modules share, at a position in millimetres.
SpindrelSkinnedSwitchConfig spindrelReverseSwitchConfig(float x, float y);
SpindrelSkinnedSwitchConfig spindrelInvertSwitchConfig(float x, float y);
SpindrelSkinnedSwitchConfig spindrelSyncButtonConfig(float x, float y);

// The art of a plug-in file ("res/...").
std::shared_ptr<rack::window::Svg> spindrelLoadSvg(const std::string& path);

struct SpindrelSkinnedKnob : rack::app::SvgKnob, SpindrelSkinned {
    SpindrelSkinnedKnobConfig config;

    explicit SpindrelSkinnedKnob(const SpindrelSkinnedKnobConfig& config);
    void loadTheme(SpindrelTheme theme) override;
};

struct SpindrelSkinnedSnappyKnob : SpindrelSkinnedKnob {
    explicit SpindrelSkinnedSnappyKnob(const SpindrelSkinnedKnobConfig& config);
};

struct SpindrelSkinnedScrew : rack::app::SvgScrew, SpindrelSkinned {
    SpindrelSkinnedScrewConfig config;

    explicit SpindrelSkinnedScrew(const SpindrelSkinnedScrewConfig& config);
    void loadTheme(SpindrelTheme theme) override;
};

struct SpindrelSkinnedSwitch : rack::app::SvgSwitch, SpindrelSkinned {
    SpindrelSkinnedSwitchConfig config;

    explicit SpindrelSkinnedSwitch(const SpindrelSkinnedSwitchConfig& config);
    // The frames are fixed at construction.
    void loadTheme(SpindrelTheme) override {}
    void onChange(const ChangeEvent& e) override;
};

struct SpindrelSkinnedButton : SpindrelSkinnedSwitch {
    explicit SpindrelSkinnedButton(const SpindrelSkinnedSwitchConfig& config);
};

struct SpindrelSkinnedPort : rack::app::SvgPort, SpindrelSkinned {
    SpindrelSkinnedPortConfig config;

    SpindrelSkinnedPort(const SpindrelSkinnedPortConfig& config, rack::engine::Module* module, int portId,
                        rack::engine::Port::Type type);
    void loadTheme(SpindrelTheme theme) override;
};

SpindrelSkinnedScrew* createSpindrelSkinnedScrew(const SpindrelSkinnedScrewConfig& config);
SpindrelSkinnedPort* createSpindrelSkinnedInput(const SpindrelSkinnedPortConfig& config,
                                                rack::engine::Module* module, int portId);
SpindrelSkinnedPort* createSpindrelSkinnedOutput(const SpindrelSkinnedPortConfig& config,
                                                 rack::engine::Module* module, int portId);

// Builds a knob, switch or button from its record, centred on the record's position and bound to
// the parameter; the caller adds it with addParam.
template <class TParamWidget, class TConfig>
TParamWidget* createSpindrelParam(const TConfig& config, rack::engine::Module* module, int paramId) {
    auto* widget = new TParamWidget(config);
    widget->box.pos = config.position.minus(widget->box.size.div(2.f));
    widget->module = module;
    widget->paramId = paramId;
    widget->initParamQuantity();
    return widget;
}
