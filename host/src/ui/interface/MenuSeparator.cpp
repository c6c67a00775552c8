#include "rack/ui/MenuSeparator.hpp"

namespace rack::ui {

MenuSeparator::MenuSeparator() {
    box.size.y = BND_WIDGET_HEIGHT / 2;
}

void MenuSeparator::draw(const DrawArgs& args) {
    nvgBeginPath(args.vg);
    const float margin = 8.f;
    nvgMoveTo(args.vg, margin, box.size.y / 2.f);
    nvgLineTo(args.vg, box.size.x - margin, box.size.y / 2.f);
    nvgStrokeWidth(args.vg, 1.f);
    nvgStrokeColor(args.vg, nvgTransRGBAf(bndGetTheme()->menuTheme.textColor, 0.25f));
    nvgStroke(args.vg);
}

}  // namespace rack::ui
