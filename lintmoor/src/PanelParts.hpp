#pragma once
// Panel pieces every Lintmoor panel shares: colours, the text label, the silver knobs, the bright
// blue light, the screws and the caption recorder.

#include "plugin.hpp"

#include <rack.hpp>

#include <string>

// Each source unit holds its own copy, made by its static initialiser.
static const NVGcolor COLOR_TEXT = nvgRGB(255, 255, 255);
static const NVGcolor COLOR_BLUE = nvgRGB(30, 144, 255);
static const NVGcolor COLOR_BLUE_DARK = nvgRGB(16, 96, 216);

// Panel positions are millimetres at 75 pixels per inch.
inline rack::math::Vec mm(float x, float y) {
    return rack::mm2px(rack::math::Vec(x, y));
}

// Panel art takes no mouse events.
struct PanelArt : rack::widget::TransparentWidget {};

// Text centred in its box, optionally turned about the box centre.
struct PanelLabel : PanelArt {
    std::string text;
    float fontSize = 10.f;  // pixels
    float angle = 0.f;      // degrees, clockwise

    void draw(const DrawArgs& args) override;
};

// The panels' caption recorder. Every lettering of a Lintmoor panel is part of its faceplate art;
// the captions describe where that lettering sits and are not attached to the panel.
struct PanelCaptions {
    // A caption centred at (x, y) mm in a 20 x 6 mm box.
    void label(float x, float y, const std::string& text, float fontSize);
};

struct SilverKnob : rack::app::SvgKnob {
    SilverKnob();
};

struct SmallSilverKnob : SilverKnob {
    SmallSilverKnob();
};

struct MediumSilverKnob : SilverKnob {
    MediumSilverKnob();
};

// A single-colour light in the plug-in's blue.
template <typename TBase = rack::componentlibrary::TGrayModuleLightWidget<rack::app::ModuleLightWidget>>
struct TBrightBlueLight : TBase {
    TBrightBlueLight() { this->addBaseColor(COLOR_BLUE); }
};

// Four black screws in the panel's corners, positioned in pixels from the panel width.
void addScrews(rack::app::ModuleWidget* panel);
