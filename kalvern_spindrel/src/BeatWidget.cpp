#include "BeatWidget.hpp"

void BeatWidget::appendContextMenu(rack::ui::Menu* menu) {
    if (!mode) return;
    menu->addChild(rack::createIndexPtrSubmenuItem("Beat Mode", mode->getOptions(), &mode->index));
}

void EOCWidget::appendContextMenu(rack::ui::Menu* menu) {
    if (!mode) return;
    menu->addChild(rack::createIndexPtrSubmenuItem("EOC Mode", mode->getOptions(), &mode->index));
}
