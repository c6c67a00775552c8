#pragma once

#include "Fennick.hpp"
#include "PanelParts.hpp"

#include <rack.hpp>

#include <string>

// Shows the gain in dB for one second after every change of the knob.
struct GainPopup : rack::widget::TransparentWidget {
    static constexpr double SHOW_SECONDS = 1.0;

    Fennick* module = nullptr;
    float lastValue;  // NaN until the first frame has seen the knob
    double showTime = -1e9;

    GainPopup();
    void step() override;
    void draw(const DrawArgs& args) override;

    // The value as the popup writes it: one decimal, a sign when positive, never a signed zero.
    static std::string gainText(float db);
};

struct FennickWidget : rack::app::ModuleWidget, PanelCaptions {
    explicit FennickWidget(Fennick* module);
    ~FennickWidget() override;
};
