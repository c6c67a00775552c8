#include "Glimsy.hpp"
#include "PanelParts.hpp"

struct GlimsyWidget : rack::app::ModuleWidget, PanelCaptions {
    explicit GlimsyWidget(Glimsy* module) {
        setModule(module);
        auto* panel = new rack::app::SvgPanel;
        panel->setBackground(APP->window->loadSvg(rack::asset::plugin(pluginInstance, "res/Glimsy.svg")));
        setPanel(panel);
        addScrews(this);

        label(25.4f, 6.f, "GLIMSY", 15.f);
        label(9.6f, 15.f, "WIDTH", 10.f);
        label(25.4f, 15.f, "DIST", 10.f);
        label(41.2f, 15.f, "AMP", 10.f);
        label(17.f, 94.5f, "1", 8.f);
        label(37.f, 94.5f, "2", 8.f);
        label(12.f, 104.f, "IN", 10.f);
        label(38.8f, 104.f, "OUT", 10.f);

        using rack::componentlibrary::PJ301MPort;
        const float columns[] = {9.6f, 25.4f, 41.2f};
        for (int i = 0; i < 3; ++i) {
            addParam(rack::createParamCentered<MediumSilverKnob>(mm(columns[i], 23.f), module,
                                                                 Glimsy::WIDTH_PARAM + 2 * i));
            addParam(rack::createParamCentered<SmallSilverKnob>(mm(columns[i], 40.f), module,
                                                                Glimsy::WIDTH_CV_PARAM + 2 * i));
            addInput(
                rack::createInputCentered<PJ301MPort>(mm(columns[i], 53.f), module, Glimsy::WIDTH_INPUT + i));
        }

        using Light = rack::componentlibrary::SmallLight<TBrightBlueLight<>>;
        addChild(rack::createLightCentered<Light>(mm(14.f, 94.5f), module, Glimsy::PULSE1_LIGHT));
        addChild(rack::createLightCentered<Light>(mm(34.f, 94.5f), module, Glimsy::PULSE2_LIGHT));

        addInput(rack::createInputCentered<PJ301MPort>(mm(12.f, 112.f), module, Glimsy::IN_INPUT));
        addOutput(rack::createOutputCentered<PJ301MPort>(mm(38.8f, 112.f), module, Glimsy::OUT_OUTPUT));
    }
    ~GlimsyWidget() override = default;
};

rack::plugin::Model* modelGlimsy = rack::createModel<Glimsy, GlimsyWidget>("Glimsy");
