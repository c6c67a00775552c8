#pragma once
// Widgets Mimoran's panel shares with its expander's panel, and Mimoran's screen.
#include "recorders/Mimoran.hpp"
#include "shapes/Screen.hpp"

#include <rack.hpp>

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
};

MimoranDisplay* createMimoranDisplay(rack::math::Vec position, MimoranView* view);

}  // namespace recorders
