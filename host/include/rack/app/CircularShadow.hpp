#pragma once
#include "rack/widget/TransparentWidget.hpp"

namespace rack::app {

/** The soft shadow under a round component, drawn on the shadow layer (-1). */
struct CircularShadow : widget::TransparentWidget {
    float blurRadius = 0.f;
    float opacity = 0.15f;

    void draw(const DrawArgs&) override {}
    void drawLayer(const DrawArgs& args, int layer) override;
};

}  // namespace rack::app
