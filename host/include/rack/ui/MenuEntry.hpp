#pragma once
#include <blendish.h>

#include "rack/widget/OpaqueWidget.hpp"

namespace rack::ui {

/** One row of a menu. */
struct MenuEntry : widget::OpaqueWidget {
    MenuEntry() { box.size = math::Vec(0, BND_WIDGET_HEIGHT); }
};

}  // namespace rack::ui
