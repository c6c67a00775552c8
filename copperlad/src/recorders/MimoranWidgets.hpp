#pragma once
// Widgets Mimoran's panel shares with its expander's panel, and Mimoran's screen.
#include "recorders/Mimoran.hpp"
#include "common/Screen.hpp"

#include <rack.hpp>

#include <string>

namespace recorders {

/** The Edit knob: it follows its value at once (no smoothing, no own animation). */
struct EditKnobWidget : rack::componentlibrary::RoundBlackKnob {
    EditKnobWidget() { smooth = false; }
    void step() override { rack::app::ParamWidget::step(); }
};

/** Mimoran's screen: the sequence as bars (the incoming events while recording), the status,
 * the edited step, messages and the title. It reads the module only through its view. */
class MimoranDisplay : public shapeui::Screen {
  public:
    struct Watch {
        int last = 0;
        bool seen = false;
        double changed = -1e9;
        void see(int value, double now) {
            if (!seen) {
                seen = true;
                last = value;
            } else if (value != last) {
                last = value;
                changed = now;
            }
        }
        double age(double now) const { return now - changed; }
    };

    MimoranView* view = nullptr;
    MimoranSnapshot snapshot;
    bool demoBuilt = false;
    float scaleLow = -0.5f, scaleHigh = 0.5f;
    bool scaleValid = false;
    Watch loopWatch, editWatch, alertWatch;

    void drawScreen(NVGcontext* vg) override;

  private:
    struct Layout;
    struct StepLabel {
        std::string text;
        NVGcolor colour;
        bool underlined;
    };
    struct StatusTexts {
        std::string longStatus, shortStatus, shortest;
        float bpm = 0.f;
        long speed = 0, swing = 50;
        std::string tempo(bool longForm, bool withTempo) const;
    };

    void takeSnapshot();
    float loopFlash(double now);
    void chooseShown(Layout& L) const;
    void chooseRange(Layout& L);
    void placeRows(Layout& L) const;
    void placeColumns(Layout& L) const;
    void drawPlot(NVGcontext* vg, const Layout& L) const;
    void drawEvents(NVGcontext* vg, const Layout& L) const;
    void drawSteps(NVGcontext* vg, const Layout& L) const;
    void drawTriggerRow(NVGcontext* vg, const Layout& L) const;
    void drawMarkers(NVGcontext* vg, const Layout& L) const;
    void drawEmptyPlot(NVGcontext* vg, const Layout& L) const;
    void drawStepLabels(NVGcontext* vg, const Layout& L) const;
    void drawLabelStack(NVGcontext* vg, const Layout& L, int i, const StepLabel* labels, int count) const;
    void drawSpanBrackets(NVGcontext* vg, const Layout& L) const;
    void drawStatusLine(NVGcontext* vg, const Layout& L) const;
    StatusTexts statusTexts(const Layout& L) const;
    void drawStepLine(NVGcontext* vg, const Layout& L, double now);
    void drawFooter(NVGcontext* vg, const Layout& L, double now, float flash) const;
    void drawAlert(NVGcontext* vg, const Layout& L, double now);
};

MimoranDisplay* createMimoranDisplay(rack::math::Vec position, MimoranView* view);

}  // namespace recorders
