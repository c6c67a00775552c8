#include "rack/ui/MenuLabel.hpp"

#include "MeasureContext.hpp"

namespace rack::ui {

void MenuLabel::step() {
    box.size.x = bndLabelWidth(zazivi::ui::measureContext(), -1, text.c_str());
    Widget::step();
}

void MenuLabel::draw(const DrawArgs& args) {
    bndMenuLabel(args.vg, 0.0, 0.0, box.size.x, box.size.y, -1, text.c_str());
}

}  // namespace rack::ui
