#include "PanelParts.hpp"

#include <memory>
#include <numbers>

namespace {
constexpr float KNOB_SWEEP = 0.83f * std::numbers::pi_v<float>;
}

void PanelLabel::draw(const DrawArgs& args) {
    std::shared_ptr<rack::window::Font> font =
        APP->window->loadFont(rack::asset::system("res/fonts/DejaVuSans.ttf"));
    if (!font || font->handle < 0) return;
    nvgFontFaceId(args.vg, font->handle);
    nvgFontSize(args.vg, fontSize);
    nvgFillColor(args.vg, COLOR_TEXT);
    nvgTextAlign(args.vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgSave(args.vg);
    nvgTranslate(args.vg, box.size.x / 2.f, box.size.y / 2.f);
    nvgRotate(args.vg, nvgDegToRad(angle));
    nvgText(args.vg, 0.f, 0.f, text.c_str(), nullptr);
    nvgRestore(args.vg);
}

void PanelCaptions::label(float x, float y, const std::string& text, float fontSize) {
    auto caption = std::make_unique<PanelLabel>();
    caption->box.pos = mm(x - 10.f, y - 3.f);
    caption->box.size = mm(20.f, 6.f);
    caption->text = text;
    caption->fontSize = fontSize;
    caption->angle = 0.f;
}

SilverKnob::SilverKnob() {
    minAngle = -KNOB_SWEEP;
    maxAngle = KNOB_SWEEP;
}

SmallSilverKnob::SmallSilverKnob() {
    setSvg(APP->window->loadSvg(rack::asset::plugin(pluginInstance, "res/knobs/silver-knob.svg")));
}

MediumSilverKnob::MediumSilverKnob() {
    setSvg(APP->window->loadSvg(rack::asset::plugin(pluginInstance, "res/knobs/silver-knob-medium.svg")));
}

void addScrews(rack::app::ModuleWidget* panel) {
    using rack::componentlibrary::ScrewBlack;
    const float w = panel->box.size.x;
    panel->addChild(rack::createWidget<ScrewBlack>(rack::math::Vec(15.f, 0.f)));
    panel->addChild(rack::createWidget<ScrewBlack>(rack::math::Vec(w - 30.f, 0.f)));
    panel->addChild(rack::createWidget<ScrewBlack>(rack::math::Vec(15.f, 365.f)));
    panel->addChild(rack::createWidget<ScrewBlack>(rack::math::Vec(w - 30.f, 365.f)));
}
