#pragma once
// A panel of our own showing the shared widgets, on a module of the framework, for the widget and
// picture tests. The plug-in's art is read from the built plug-in folder.
#include <rack.hpp>

#include "FrameworkTestSupport.h"
#include "panel/QZModuleWidget.h"
#include "widgets/Buttons.h"
#include "widgets/DepthEditors.h"
#include "widgets/Knobs.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"

namespace qztest {

/** Points pluginInstance at the built plug-in folder while it lives. */
class BuiltPlugin {
  public:
    BuiltPlugin();
    ~BuiltPlugin();
    rack::plugin::Plugin plugin;

  private:
    rack::plugin::Plugin* saved;
};

struct GalleryPanel : vlk::brevoqz_rack::widgets::QZModuleWidget {
    static constexpr float width = 180.f, height = 379.4f;
    vlk::brevoqz_rack::widgets::Background* background = nullptr;
    vlk::brevoqz_rack::widgets::Label* clockLabel = nullptr;
    vlk::brevoqz_rack::widgets::GroupLabel* group = nullptr;
    vlk::brevoqz_rack::widgets::OutputDecoration* outputBackdrop = nullptr;
    vlk::brevoqz_rack::widgets::Port* input = nullptr;
    vlk::brevoqz_rack::widgets::Port* output = nullptr;
    vlk::brevoqz_rack::widgets::Knob16* knob = nullptr;  // parameter 0 at knobCenter
    vlk::brevoqz_rack::widgets::Knob14* cornerKnob = nullptr;
    vlk::brevoqz_rack::widgets::VerticalSlider* fader = nullptr;
    vlk::brevoqz_rack::widgets::ActivateKnobSwitch* powerSwitch = nullptr;  // parameter DEPTH_BASE + 2
    vlk::brevoqz_rack::widgets::ActivateKnobSwitch* vintageSwitch = nullptr;
    vlk::brevoqz_rack::widgets::ActivateKnobSwitch* extendedSwitch = nullptr;
    vlk::brevoqz_rack::widgets::MomentaryParamButton* momentary = nullptr;  // parameter DEPTH_BASE + 5
    vlk::brevoqz_rack::widgets::ModToggleParamButton* showMod1 = nullptr;
    // The depths of parameter 2 (its Knob12), ids 11 to 14.
    std::array<vlk::brevoqz_rack::widgets::ModRingKnob*, 4> rings{};
    vlk::brevoqz_rack::widgets::ModArcDisplay<vlk::brevoqz_rack::widgets::ModRingKnob>* ringDisplay = nullptr;
    vlk::brevoqz_rack::widgets::Knob12* ringedKnob = nullptr;
    static constexpr float knobX = 50.f, knobY = 120.f;

    std::vector<int> selected;  // what selectModulator was asked for
    void selectModulator(int n) override { selected.push_back(n); }
    void appendModuleSpecificMenu(rack::ui::Menu* menu) override;

    explicit GalleryPanel(TestQZModule* m, std::string panelGroup = "vco",
                          std::string panelName = "BlankVCO");
};

rack::plugin::Model* galleryModel();
rack::plugin::Model* missingFaceModel();

}  // namespace qztest
