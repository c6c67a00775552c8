#pragma once
#include "rack/widget/Widget.hpp"

namespace rack::widget {

/** Draws its children through an affine transform (rotating knob art, for example). Events are
 * not transformed. */
struct TransformWidget : Widget {
    float transform[6];

    TransformWidget() { identity(); }
    math::Rect getChildrenBoundingBox() override;
    void identity() { nvgTransformIdentity(transform); }
    void translate(math::Vec delta);
    void rotate(float angle);
    void rotate(float angle, math::Vec origin);
    void scale(math::Vec s);
    void draw(const DrawArgs& args) override;
    void drawLayer(const DrawArgs& args, int layer) override;
};

}  // namespace rack::widget
