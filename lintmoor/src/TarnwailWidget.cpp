#include "TarnwailWidget.hpp"

#include "tarnwail/Waves.hpp"

#include <memory>
#include <vector>

const float TarnwailWidget::xButton[Tarnwail::CHANNELS] = {12.f, 27.f, 42.f, 57.f};

std::string WaveDisplay::cellText(int channel, bool* highlighted) const {
    *highlighted = false;
    const int wave = module ? int(module->waves[channel]) : 0;
    const int w = rack::math::clamp(wave, 0, lintmoor::WAVE_COUNT - 1);
    const std::string name =
        channel == Tarnwail::CHANNELS - 1 ? lintmoor::WAVE4_NAMES[w] : lintmoor::PULSE_NAMES[w];
    if (!module) return name;
    if (module->uiMode != Tarnwail::MODE_NORMAL && module->settingsChannel == channel) {
        *highlighted = true;
        if (module->uiMode == Tarnwail::MODE_SETTINGS) return "SETTINGS";
        return "REC " + std::to_string(module->recordCount + 1);
    }
    const int length = module->sequenceLength[channel];
    if (module->sequencerOn[channel] && length >= 1)
        return name + " " + std::to_string(module->sequencePosition[channel] + 1) + "/" +
               std::to_string(length);
    return name;
}

void WaveDisplay::draw(const DrawArgs& args) {
    std::shared_ptr<rack::window::Font> font =
        APP->window->loadFont(rack::asset::system("res/fonts/DejaVuSans.ttf"));
    if (!font || font->handle < 0 || !cellX) return;
    for (int i = 0; i < Tarnwail::CHANNELS; ++i) {
        bool highlighted = false;
        const std::string text = cellText(i, &highlighted);
        const rack::math::Vec pos = mm(cellX[i] - cellX[0], 0.f);
        const rack::math::Vec size = mm(cellWidth, cellHeight);
        nvgBeginPath(args.vg);
        nvgRoundedRect(args.vg, pos.x, pos.y, size.x, size.y, 2.f);
        nvgFillColor(args.vg, highlighted ? COLOR_BLUE_DARK : nvgRGB(38, 38, 38));
        nvgFill(args.vg);
        nvgFontFaceId(args.vg, font->handle);
        nvgFontSize(args.vg, 9.f);
        nvgFillColor(args.vg, COLOR_TEXT);
        nvgTextAlign(args.vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        nvgText(args.vg, pos.x + size.x / 2.f, size.y / 2.f, text.c_str(), nullptr);
    }
}

TarnwailWidget::TarnwailWidget(Tarnwail* module, bool knobs) : knobs(knobs) {
    setModule(module);
    setPanel(rack::createPanel(rack::asset::plugin(pluginInstance, "res/Tarnwail.svg")));
    addScrews(this);

    label(50.8f, 6.5f, "TARNWAIL", 15.f);
    label(11.f, 16.f, "GATE", 10.f);
    label(22.f, 16.f, "V/OCT", 10.f);
    label(33.f, 16.f, "MOD", 10.f);
    label(46.f, 16.f, "FREQ", 10.f);
    label(59.5f, 16.f, "XMOD", 10.f);
    label(75.f, 16.f, "OUT", 10.f);
    label(90.f, 16.f, "LEVEL", 10.f);

    using rack::componentlibrary::PJ301MPort;
    const float rows[Tarnwail::CHANNELS] = {27.f, 45.f, 63.f, 81.f};
    for (int c = 0; c < Tarnwail::CHANNELS; ++c) {
        const float y = rows[c];
        label(4.5f, y, std::to_string(c + 1), 15.f);
        addInput(rack::createInputCentered<PJ301MPort>(mm(11.f, y), module, Tarnwail::GATE_INPUT + c));
        addInput(rack::createInputCentered<PJ301MPort>(mm(22.f, y), module, Tarnwail::PITCH_INPUT + c));
        addInput(rack::createInputCentered<PJ301MPort>(mm(33.f, y), module, Tarnwail::FM_INPUT + c));
        addParam(
            rack::createParamCentered<MediumSilverKnob>(mm(46.f, y), module, Tarnwail::FREQUENCY_PARAM + c));
        addOutput(rack::createOutputCentered<PJ301MPort>(mm(75.f, y), module, Tarnwail::CHANNEL_OUTPUT + c));
        addParam(rack::createParamCentered<MediumSilverKnob>(mm(90.f, y), module, Tarnwail::LEVEL_PARAM + c));
    }

    struct SwitchKnob {
        int param;
        float y;
        const char* top;
        const char* bottom;
    };
    const SwitchKnob switches[] = {{Tarnwail::SYNC_PARAM, 27.f, "SYNC", "1>2"},
                                   {Tarnwail::RING2_PARAM, 45.f, "RING", "1>2"},
                                   {Tarnwail::RING3_PARAM, 63.f, "RING", "1>3"}};
    for (const SwitchKnob& s : switches) {
        addParam(rack::createParamCentered<SmallSilverKnob>(mm(56.f, s.y), module, s.param));
        label(62.5f, s.y - 1.8f, s.top, 7.5f);
        label(62.5f, s.y + 1.8f, s.bottom, 7.5f);
    }

    label(34.5f, 95.f, "WAVEFORM SELECT", 10.f);
    for (int c = 0; c < Tarnwail::CHANNELS; ++c) {
        addChild(rack::createLightCentered<rack::componentlibrary::SmallLight<TBrightBlueLight<>>>(
            mm(xButton[c], 100.f), module, Tarnwail::CHANNEL_LIGHT + c));
        if (knobs)
            addParam(rack::createParamCentered<SmallSilverKnob>(mm(xButton[c], 106.5f), module,
                                                                Tarnwail::WAVE_PARAM + c));
        else
            addParam(rack::createParamCentered<rack::componentlibrary::VCVButton>(
                mm(xButton[c], 106.5f), module, Tarnwail::WAVE_PARAM + c));
    }

    auto* display = new WaveDisplay;
    display->module = module;
    display->cellX = xButton;
    display->cellWidth = 13.5f;
    display->cellHeight = 4.6f;
    display->box.pos = mm(5.25f, 111.7f);
    display->box.size = mm(58.5f, 4.6f);
    addChild(display);

    label(82.5f, 96.f, "MIX", 10.f);
    addOutput(rack::createOutputCentered<PJ301MPort>(mm(82.5f, 105.f), module, Tarnwail::MIX_OUTPUT));
}

TarnwailWidget::~TarnwailWidget() = default;

Tarnwail* TarnwailWidget::tarnwail() {
    return dynamic_cast<Tarnwail*>(module);
}

void TarnwailWidget::appendContextMenu(rack::ui::Menu* menu) {
    menu->addChild(new rack::ui::MenuSeparator);
    if (!tarnwail()) return;
    for (int c = 0; c < Tarnwail::CHANNELS; ++c) {
        menu->addChild(
            rack::createSubmenuItem("Channel " + std::to_string(c + 1), "",
                                    [this, c](rack::ui::Menu* sub) { appendChannelMenu(sub, c); }));
    }
}

void TarnwailWidget::appendChannelMenu(rack::ui::Menu* menu, int c) {
    Tarnwail* m = tarnwail();
    if (!m) return;
    if (!knobs) {
        const char* const* names =
            c == Tarnwail::CHANNELS - 1 ? lintmoor::WAVE4_MENU_NAMES : lintmoor::PULSE_NAMES;
        menu->addChild(rack::createIndexSubmenuItem(
            "Waveform", std::vector<std::string>(names, names + lintmoor::WAVE_COUNT),
            [m, c] { return size_t(m->waves[c]); }, [m, c](size_t index) { m->waves[c] = int(index); }));
    }
    menu->addChild(rack::createBoolPtrMenuItem("Quantize to semitones", "", &m->quantizeOn[c]));
    if (knobs) return;
    menu->addChild(rack::createBoolMenuItem(
        "Sequencer", "", [m, c] { return bool(m->sequencerOn[c]); },
        [m, c](bool on) { m->setSequencer(c, on); }));
    menu->addChild(rack::createMenuItem("Clear sequence", std::to_string(m->sequenceLength[c]) + " steps",
                                        [m, c] { m->clearSequence(c); }));
}

TarnwailKnobsWidget::TarnwailKnobsWidget(TarnwailKnobs* module) : TarnwailWidget(module, true) {}
TarnwailKnobsWidget::~TarnwailKnobsWidget() = default;
