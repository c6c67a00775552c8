#pragma once

#include "PanelParts.hpp"
#include "ZolvoLFO.hpp"

#include <rack.hpp>

// A wave fader lit in the plug-in's blue, on the plug-in's own track.
struct BlueFader
    : rack::componentlibrary::VCVLightSlider<
          TBrightBlueLight<rack::componentlibrary::TGrayModuleLightWidget<rack::app::ModuleLightWidget>>> {
    BlueFader();
};

// Shows the clock ratio for one second whenever it changes while a clock is patched.
struct RatioPopup : rack::widget::TransparentWidget {
    static constexpr double SHOW_SECONDS = 1.0;

    ZolvoLFO* module = nullptr;
    int lastIndex = -1;
    double showTime = -1e9;

    void step() override;
    void draw(const DrawArgs& args) override;
};

struct ZolvoLFOWidget : rack::app::ModuleWidget, PanelCaptions {
    explicit ZolvoLFOWidget(ZolvoLFO* module);
    ~ZolvoLFOWidget() override;
};
