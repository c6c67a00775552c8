#include "FennickWidget.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

GainPopup::GainPopup() : lastValue(std::numeric_limits<float>::quiet_NaN()) {}

void GainPopup::step() {
    TransparentWidget::step();
    if (!module) return;
    const float value = module->params[Fennick::GAIN_PARAM].getValue();
    // The first frame only records the value, so opening the panel shows nothing.
    if (!std::isnan(lastValue) && lastValue != value) showTime = rack::system::getTime();
    lastValue = value;
}

std::string GainPopup::gainText(float db) {
    const float r = std::round(db * 10.f) / 10.f;
    char text[32];
    if (r == 0.f)
        std::snprintf(text, sizeof(text), "%.1f", 0.0);
    else if (r > 0.f)
        std::snprintf(text, sizeof(text), "+%.1f", double(r));
    else
        std::snprintf(text, sizeof(text), "%.1f", double(r));
    return text;
}

void GainPopup::draw(const DrawArgs& args) {
    if (!module || std::isnan(lastValue) || rack::system::getTime() - showTime > SHOW_SECONDS) return;
    std::shared_ptr<rack::window::Font> font =
        APP->window->loadFont(rack::asset::system("res/fonts/DejaVuSans.ttf"));
    if (!font || font->handle < 0) return;
    nvgBeginPath(args.vg);
    nvgRoundedRect(args.vg, 0.f, 0.f, box.size.x, box.size.y, 3.f);
    nvgFillColor(args.vg, nvgRGB(255, 255, 255));
    nvgFill(args.vg);
    nvgFontFaceId(args.vg, font->handle);
    nvgFillColor(args.vg, nvgRGB(0, 0, 0));
    nvgTextAlign(args.vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgFontSize(args.vg, 19.f);
    nvgText(args.vg, box.size.x / 2.f, 0.38f * box.size.y, gainText(lastValue).c_str(), nullptr);
    nvgFontSize(args.vg, 10.f);
    nvgText(args.vg, box.size.x / 2.f, 0.8f * box.size.y, "dB", nullptr);
}

FennickWidget::FennickWidget(Fennick* module) {
    setModule(module);
    setPanel(rack::createPanel(rack::asset::plugin(pluginInstance, "res/Fennick.svg")));
    // The narrow panel has room for two screws only.
    addChild(rack::createWidget<rack::componentlibrary::ScrewBlack>(rack::math::Vec(15.f, 0.f)));
    addChild(
        rack::createWidget<rack::componentlibrary::ScrewBlack>(rack::math::Vec(box.size.x - 30.f, 365.f)));

    {
        // The title runs up the panel; like every caption it is part of the faceplate art.
        auto title = std::make_unique<PanelLabel>();
        title->box.pos = mm(7.16f, 9.5f);
        title->box.size = mm(45.f, 6.f);
        title->text = "FENNICK";
        title->fontSize = 15.f;
        title->angle = -90.f;
    }
    label(10.16f, 55.5f, "GAIN", 10.f);
    label(10.16f, 82.f, "IN", 10.f);
    label(10.16f, 104.f, "OUT", 10.f);

    addParam(rack::createParamCentered<MediumSilverKnob>(mm(10.16f, 66.f), module, Fennick::GAIN_PARAM));
    using rack::componentlibrary::PJ301MPort;
    addInput(rack::createInputCentered<PJ301MPort>(mm(10.16f, 90.f), module, Fennick::SIGNAL_INPUT));
    addOutput(rack::createOutputCentered<PJ301MPort>(mm(10.16f, 112.f), module, Fennick::SIGNAL_OUTPUT));

    auto* popup = new GainPopup;
    popup->module = module;
    popup->box.pos = mm(1.16f, 26.f);
    popup->box.size = mm(18.f, 12.f);
    addChild(popup);
}

FennickWidget::~FennickWidget() = default;
