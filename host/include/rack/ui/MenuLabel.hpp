#pragma once
#include <string>

#include "rack/ui/MenuEntry.hpp"

namespace rack::ui {

/** A heading or note in a menu; it cannot be clicked. */
struct MenuLabel : MenuEntry {
    std::string text;

    void step() override;
    void draw(const DrawArgs& args) override;
};

}  // namespace rack::ui
