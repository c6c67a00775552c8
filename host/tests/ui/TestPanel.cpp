#include "TestPanel.hpp"

namespace zazivi::uitest {

using namespace rack;

TestModuleWidget::TestModuleWidget(TestModule* module) {
    setModule(module);
    setPanel(window::Svg::load(testPanelSvg()));
    addChild(createWidget<componentlibrary::ScrewBlack>(math::Vec(0, 0)));
    addParam(createParamCentered<componentlibrary::RoundBlackKnob>(math::Vec(kKnobX, kKnobY), module,
                                                                   TestModule::CUTOFF_PARAM));
    addParam(createParamCentered<componentlibrary::CKSS>(math::Vec(40, 180), module,
                                                         TestModule::MODE_SWITCH_PARAM));
    addChild(createLightCentered<componentlibrary::MediumLight<componentlibrary::RedLight>>(
        math::Vec(110, 180), module, TestModule::ACTIVE_LIGHT));
    addInput(
        createInputCentered<componentlibrary::PJ301MPort>(math::Vec(75, 330), module, TestModule::IN_INPUT));
    auto* display = createWidget<TestDisplay>(math::Vec(20, 220));
    display->box.size = math::Vec(110, 60);
    addChild(display);
}

void TestModuleWidget::appendContextMenu(ui::Menu* menu) {
    auto* m = getModule<TestModule>();
    if (!m) return;
    menu->addChild(new ui::MenuSeparator);
    menu->addChild(createMenuLabel("Options"));
    menu->addChild(createBoolPtrMenuItem("Invert", "", &m->invert));
    menu->addChild(createIndexPtrSubmenuItem("Mode", {"A", "B", "C"}, &m->mode));
    menu->addChild(
        createMenuItem("Zero cutoff", "", [m]() { m->params[TestModule::CUTOFF_PARAM].setValue(0.f); }));
    menu->addChild(createMenuItem(
        "Unavailable", "", []() {}, true));
}

rack::plugin::Model* testModel() {
    static rack::plugin::Model* model = [] {
        auto* m = rack::createModel<TestModule, TestModuleWidget>("TestPanel");
        m->name = "Test Panel";
        return m;
    }();
    return model;
}

std::string testPanelSvg() {
    return std::string(ZAZIVI_UI_TEST_RES) + "/TestPanel.svg";
}

}  // namespace zazivi::uitest
