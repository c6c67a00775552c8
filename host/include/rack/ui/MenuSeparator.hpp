#pragma once
#include "rack/ui/MenuEntry.hpp"

namespace rack::ui {

/** A thin line between groups of menu rows. */
struct MenuSeparator : MenuEntry {
    MenuSeparator();
    void draw(const DrawArgs& args) override;
};

}  // namespace rack::ui
