#include "GalleryPanel.h"

#include <cstdlib>

namespace qztest {

using namespace vlk::brevoqz_rack::widgets;
using vlk::brevoqz_rack::style::QZStyle;

BuiltPlugin::BuiltPlugin() : saved(pluginInstance) {
    const char* dir = std::getenv("ZAZIVI_PLUGIN_DIR");
    plugin.slug = "BrevoQZRack";
    plugin.path = std::string(dir ? dir : ".") + "/BrevoQZRack";
    pluginInstance = &plugin;
}

BuiltPlugin::~BuiltPlugin() {
    pluginInstance = saved;
}

GalleryPanel::GalleryPanel(TestQZModule* m, std::string panelGroup, std::string panelName) {
    setModule(m);
    box.size = rack::math::Vec(width, height);
    background = new Background(box.size, "GALLERY", panelGroup, panelName);
    addChild(background);
    clockLabel =
        Label::createWithBaselineBox(rack::math::Vec(10, 40), rack::math::Vec(60, 14.763779f), "CLOCK");
    clockLabel->module = m;
    clockLabel->dynamicText = [](vlk::brevoqz_rack::modules::QZModule* q) {
        return q && q->params[0].getValue() > 0.75f ? "BPM" : "CLOCK";
    };
    clockLabel->hasDynamicText = m != nullptr;
    addChild(clockLabel);
    group = GroupLabel::createAboveCenterWithColSpan("GROUP", rack::math::Vec(20, 45), 2, 14);
    addChild(group);
    outputBackdrop = new OutputDecoration;
    outputBackdrop->box = rack::math::Rect(100, 300, 60, 60);
    outputBackdrop->setup();
    addChild(outputBackdrop);
    knob = rack::createParamCentered<Knob16>(rack::math::Vec(knobX, knobY), m, 0);
    addChild(knob);
    addChild(rack::createParamCentered<Knob9>(rack::math::Vec(120, 150), m, 1));
    ringedKnob = rack::createParamCentered<Knob12>(rack::math::Vec(155, 150), m, 2);
    addChild(ringedKnob);
    const float ringSize = (ringedKnob->knobSizeMM + 1.4f) * pixelsPerMillimetre;
    for (int i = 0; i < 4; ++i) {
        rings[i] = ModRingKnob::createCentered(rack::math::Vec(155, 150), ringSize, m,
                                               TestQZModule::depthParamId(2, i));
        rings[i]->visible = false;
        rings[i]->underlyer = ringedKnob;
        ringedKnob->modRings.insert(rings[i]);
        addChild(rings[i]);
    }
    ringDisplay = new ModArcDisplay<ModRingKnob>(m, rack::math::Vec(155, 150), rings[0]->box.size);
    for (int i = 0; i < 4; ++i) ringDisplay->editors[i] = rings[i];
    addChild(ringDisplay);
    cornerKnob = rack::createParam<Knob14>(rack::math::Vec(100, 180), m, TestQZModule::DEPTH_BASE);
    addChild(cornerKnob);
    fader = VerticalSlider::createCentered(rack::math::Vec(40, 230), m, TestQZModule::DEPTH_BASE + 1,
                                           "fader_bg.svg");
    addChild(fader);
    auto knobSwitch = [&](float x, uint8_t kind, int param) {
        auto* s = new ActivateKnobSwitch;
        s->kind = kind;
        s->box.pos = rack::math::Vec(x, 270).minus(s->box.size.div(2));
        s->module = m;
        s->paramId = param;
        s->initParamQuantity();
        addChild(s);  // the panel loads its frames
        return s;
    };
    powerSwitch = knobSwitch(90, ActivateKnobSwitch::POWER, TestQZModule::DEPTH_BASE + 2);
    vintageSwitch = knobSwitch(115, ActivateKnobSwitch::VINTAGE, TestQZModule::DEPTH_BASE + 3);
    extendedSwitch = knobSwitch(140, ActivateKnobSwitch::EXTENDED, TestQZModule::DEPTH_BASE + 4);
    momentary = rack::createParamCentered<MomentaryParamButton>(rack::math::Vec(90, 240), m,
                                                                TestQZModule::DEPTH_BASE + 5);
    addChild(momentary);
    showMod1 =
        rack::createParamCentered<ModToggleParamButton>(rack::math::Vec(140, 240), m, TestQZModule::N_PARAMS);
    addChild(showMod1);
    input = rack::createInputCentered<Port>(rack::math::Vec(40, 330), m, TestQZModule::MOD_INPUT);
    addChild(input);
    output = rack::createOutputCentered<Port>(rack::math::Vec(130, 330), m, 0);
    addChild(output);
    resetStyleCouplingToModule();
}

void GalleryPanel::appendModuleSpecificMenu(rack::ui::Menu* menu) {
    addClockMenu<TestQZModule>(menu);
}

namespace {
struct MissingFacePanel : GalleryPanel {
    explicit MissingFacePanel(TestQZModule* m) : GalleryPanel(m, "other", "NoSuchFace") {}
};
}  // namespace

rack::plugin::Model* galleryModel() {
    static rack::plugin::Model* model =
        rack::createModel<TestQZModule, WithFaceplate<GalleryPanel>>("Gallery");
    return model;
}

rack::plugin::Model* missingFaceModel() {
    static rack::plugin::Model* model =
        rack::createModel<TestQZModule, WithFaceplate<MissingFacePanel>>("MissingFace");
    return model;
}

}  // namespace qztest
