#include "rack/ui/Tooltip.hpp"

#include <blendish.h>

#include "MeasureContext.hpp"
#include "rack/context.hpp"
#include "rack/widget/EventState.hpp"

namespace rack::ui {

namespace {
constexpr float kMaxWidth = 300.f;
}  // namespace

void Tooltip::step() {
    NVGcontext* vg = zazivi::ui::measureContext();
    float width = std::fmin(bndLabelWidth(vg, -1, text.c_str()) + 4.f, kMaxWidth);
    box.size = math::Vec(width, bndLabelHeight(vg, -1, text.c_str(), width));
    if (widget::EventState* events = contextGet()->event) {
        // Just below and right of the pointer, inside the parent.
        box.pos = events->mousePos.plus(math::Vec(15, 15));
        if (parent && std::isfinite(parent->box.size.x) && parent->box.size.x > 0)
            box = box.nudge(parent->box.zeroPos());
    }
    Widget::step();
}

void Tooltip::draw(const DrawArgs& args) {
    bndTooltipBackground(args.vg, 0, 0, box.size.x, box.size.y);
    nvgSave(args.vg);
    NVGcontext* vg = args.vg;
    bndIconLabelValue(vg, 0, 0, box.size.x, BND_WIDGET_HEIGHT, -1, bndGetTheme()->tooltipTheme.textColor,
                      BND_LEFT, BND_LABEL_FONT_SIZE, text.c_str(), nullptr);
    nvgRestore(args.vg);
    Widget::draw(args);
}

}  // namespace rack::ui
