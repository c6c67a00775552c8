#include "ZolvoLFOWidget.hpp"

#include <cmath>

BlueFader::BlueFader() {
    setBackgroundSvg(
        APP->window->loadSvg(rack::asset::plugin(pluginInstance, "res/sliders/fader-track.svg")));
}

void RatioPopup::step() {
    TransparentWidget::step();
    if (module && module->inputs[ZolvoLFO::CLOCK_INPUT].isConnected()) {
        rack::engine::ParamQuantity* q = module->getParamQuantity(ZolvoLFO::SPEED_PARAM);
        const float n = (module->params[ZolvoLFO::SPEED_PARAM].getValue() - q->getMinValue()) /
                        (q->getMaxValue() - q->getMinValue());
        const int index = int(rack::math::clamp(std::round(n * 6.f), 0.f, 6.f));
        // Patching the clock shows nothing; only a change of ratio while clocked does.
        if (lastIndex >= 0 && lastIndex != index) showTime = rack::system::getTime();
        lastIndex = index;
    } else {
        lastIndex = -1;
    }
}

void RatioPopup::draw(const DrawArgs& args) {
    if (!module || !module->inputs[ZolvoLFO::CLOCK_INPUT].isConnected() || lastIndex < 0) return;
    if (rack::system::getTime() - showTime > SHOW_SECONDS) return;
    std::shared_ptr<rack::window::Font> font =
        APP->window->loadFont(rack::asset::system("res/fonts/DejaVuSans.ttf"));
    if (!font || font->handle < 0) return;
    nvgBeginPath(args.vg);
    nvgRoundedRect(args.vg, 0.f, 0.f, box.size.x, box.size.y, 3.f);
    nvgFillColor(args.vg, nvgRGB(255, 255, 255));
    nvgFill(args.vg);
    nvgFontFaceId(args.vg, font->handle);
    nvgFontSize(args.vg, 26.f);
    nvgFillColor(args.vg, nvgRGB(0, 0, 0));
    nvgTextAlign(args.vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgText(args.vg, box.size.x / 2.f, box.size.y / 2.f, ZolvoLFO::RATIO_LABELS[lastIndex], nullptr);
}

ZolvoLFOWidget::ZolvoLFOWidget(ZolvoLFO* module) {
    setModule(module);
    setPanel(rack::createPanel(rack::asset::plugin(pluginInstance, "res/ZolvoLFO.svg")));
    addScrews(this);

    struct Caption {
        const char* text;
        float x, y, size;
    };
    const Caption captions[] = {
        {"ZolvoLFo", 35.56f, 6.f, 15.f},  {"DELAY", 14.f, 15.5f, 10.f}, {"RISE", 35.56f, 15.5f, 10.f},
        {"RELEASE", 57.12f, 15.5f, 10.f}, {"SPEED", 14.f, 41.f, 10.f},  {"AMP", 35.56f, 41.f, 10.f},
        {"OFFSET", 57.12f, 41.f, 10.f},   {"GATE", 14.f, 67.f, 10.f},   {"CLOCK", 35.56f, 67.f, 10.f},
        {"OUT", 57.12f, 67.f, 10.f},
    };
    for (const Caption& c : captions) label(c.x, c.y, c.text, c.size);

    const float columns[] = {14.f, 35.56f, 57.12f};
    for (int i = 0; i < 3; ++i) {
        addParam(rack::createParamCentered<MediumSilverKnob>(mm(columns[i], 23.f), module,
                                                             ZolvoLFO::DELAY_PARAM + i));
        addParam(rack::createParamCentered<MediumSilverKnob>(mm(columns[i], 48.5f), module,
                                                             ZolvoLFO::SPEED_PARAM + i));
    }

    using rack::componentlibrary::PJ301MPort;
    for (int i = 0; i < 3; ++i) {
        addInput(
            rack::createInputCentered<PJ301MPort>(mm(columns[i], 32.5f), module, ZolvoLFO::DELAY_INPUT + i));
        addInput(
            rack::createInputCentered<PJ301MPort>(mm(columns[i], 58.f), module, ZolvoLFO::SPEED_INPUT + i));
    }
    addInput(rack::createInputCentered<PJ301MPort>(mm(14.f, 75.f), module, ZolvoLFO::GATE_INPUT));
    addInput(rack::createInputCentered<PJ301MPort>(mm(35.56f, 75.f), module, ZolvoLFO::CLOCK_INPUT));
    addOutput(rack::createOutputCentered<PJ301MPort>(mm(57.12f, 75.f), module, ZolvoLFO::LFO_OUTPUT));

    addChild(rack::createLightCentered<rack::componentlibrary::SmallLight<TBrightBlueLight<>>>(
        mm(64.12f, 67.5f), module, ZolvoLFO::LFO_LIGHT));

    for (int i = 0; i < ZolvoLFO::WAVES; ++i) {
        const float x = 9.56f + 13.f * float(i);
        auto* fader = rack::createLightParamCentered<BlueFader>(
            mm(x, 100.f), module, ZolvoLFO::WAVE_PARAM + i, ZolvoLFO::WAVE_LIGHT + i);
        addLightSlider(fader, fader->getLight());
        addInput(rack::createInputCentered<PJ301MPort>(mm(x, 117.5f), module, ZolvoLFO::WAVE_INPUT + i));
    }

    auto* popup = new RatioPopup;
    popup->module = module;
    popup->box.pos = mm(19.56f, 1.5f);
    popup->box.size = mm(32.f, 11.f);
    addChild(popup);
}

ZolvoLFOWidget::~ZolvoLFOWidget() = default;
