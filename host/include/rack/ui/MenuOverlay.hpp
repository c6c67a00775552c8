#pragma once
#include "rack/widget/OpaqueWidget.hpp"

namespace rack::ui {

/** Covers the whole interface while a menu is open: a click outside the menu or Escape closes it. */
struct MenuOverlay : widget::OpaqueWidget {
    NVGcolor bgColor = nvgRGBA(0, 0, 0, 0);

    void step() override;
    void draw(const DrawArgs& args) override;
    void onButton(const ButtonEvent& e) override;
    void onHoverKey(const HoverKeyEvent& e) override;
    /** Closes the overlay and its menus. */
    void onAction(const ActionEvent& e) override;
};

}  // namespace rack::ui
