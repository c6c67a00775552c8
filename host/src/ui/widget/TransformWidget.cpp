#include "rack/widget/TransformWidget.hpp"

namespace rack::widget {

math::Rect TransformWidget::getChildrenBoundingBox() {
    math::Rect bound = Widget::getChildrenBoundingBox();
    math::Vec corners[4] = {bound.getTopLeft(), bound.getTopRight(), bound.getBottomLeft(),
                            bound.getBottomRight()};
    math::Vec lo(INFINITY, INFINITY), hi(-INFINITY, -INFINITY);
    for (math::Vec c : corners) {
        math::Vec t;
        nvgTransformPoint(&t.x, &t.y, transform, c.x, c.y);
        lo = lo.min(t);
        hi = hi.max(t);
    }
    return math::Rect::fromMinMax(lo, hi);
}

void TransformWidget::translate(math::Vec delta) {
    float t[6];
    nvgTransformTranslate(t, delta.x, delta.y);
    nvgTransformPremultiply(transform, t);
}

void TransformWidget::rotate(float angle) {
    float t[6];
    nvgTransformRotate(t, angle);
    nvgTransformPremultiply(transform, t);
}

void TransformWidget::rotate(float angle, math::Vec origin) {
    translate(origin);
    rotate(angle);
    translate(origin.neg());
}

void TransformWidget::scale(math::Vec s) {
    float t[6];
    nvgTransformScale(t, s.x, s.y);
    nvgTransformPremultiply(transform, t);
}

void TransformWidget::draw(const DrawArgs& args) {
    nvgTransform(args.vg, transform[0], transform[1], transform[2], transform[3], transform[4], transform[5]);
    // The clip box is not transformed: art turned within its box stays within it.
    Widget::draw(args);
}

void TransformWidget::drawLayer(const DrawArgs& args, int layer) {
    nvgTransform(args.vg, transform[0], transform[1], transform[2], transform[3], transform[4], transform[5]);
    Widget::drawLayer(args, layer);
}

}  // namespace rack::widget
