#include "rack/widget/Widget.hpp"

#include <algorithm>

#include "rack/widget/EventState.hpp"
#include "rack/context.hpp"

namespace rack::widget {

Widget::~Widget() {
    // A widget the event state still points at must be forgotten before it goes.
    if (EventState* state = contextGet()->event) state->finalizeWidget(this);
    clearChildren();
}

void Widget::setBox(math::Rect b) {
    setPosition(b.pos);
    setSize(b.size);
}

void Widget::setPosition(math::Vec pos) {
    if (pos.equals(box.pos)) return;
    box.pos = pos;
    RepositionEvent e;
    onReposition(e);
}

void Widget::setSize(math::Vec size) {
    if (size.equals(box.size)) return;
    box.size = size;
    ResizeEvent e;
    onResize(e);
}

void Widget::setVisible(bool v) {
    if (v == visible) return;
    visible = v;
    if (v) {
        ShowEvent e;
        onShow(e);
    } else {
        HideEvent e;
        onHide(e);
    }
}

math::Rect Widget::getChildrenBoundingBox() {
    math::Vec lo(INFINITY, INFINITY), hi(-INFINITY, -INFINITY);
    for (Widget* child : children) {
        lo = lo.min(child->box.pos);
        hi = hi.max(child->box.getBottomRight());
    }
    return math::Rect::fromMinMax(lo, hi);
}

math::Rect Widget::getVisibleChildrenBoundingBox() {
    math::Vec lo(INFINITY, INFINITY), hi(-INFINITY, -INFINITY);
    for (Widget* child : children) {
        if (!child->visible) continue;
        lo = lo.min(child->box.pos);
        hi = hi.max(child->box.getBottomRight());
    }
    return math::Rect::fromMinMax(lo, hi);
}

bool Widget::isDescendantOf(Widget* ancestor) {
    for (Widget* p = parent; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

math::Vec Widget::getRelativeOffset(math::Vec v, Widget* ancestor) {
    if (this == ancestor) return v;
    v = v.plus(box.pos);
    if (!parent) return v;
    return parent->getRelativeOffset(v, ancestor);
}

float Widget::getRelativeZoom(Widget* ancestor) {
    if (this == ancestor || !parent) return 1.f;
    return parent->getRelativeZoom(ancestor);
}

math::Rect Widget::getViewport(math::Rect r) {
    math::Rect bound;
    if (parent) {
        bound = parent->getViewport(box);
    } else {
        bound = box;
    }
    bound.pos = bound.pos.minus(box.pos);
    return r.clamp(bound);
}

bool Widget::hasChild(Widget* child) {
    return std::find(children.begin(), children.end(), child) != children.end();
}

void Widget::addChild(Widget* child) {
    if (!child) return;
    child->parent = this;
    children.push_back(child);
    AddEvent e;
    child->onAdd(e);
}

void Widget::addChildBottom(Widget* child) {
    if (!child) return;
    child->parent = this;
    children.push_front(child);
    AddEvent e;
    child->onAdd(e);
}

void Widget::addChildBelow(Widget* child, Widget* sibling) {
    if (!child) return;
    auto it = std::find(children.begin(), children.end(), sibling);
    child->parent = this;
    children.insert(it, child);
    AddEvent e;
    child->onAdd(e);
}

void Widget::addChildAbove(Widget* child, Widget* sibling) {
    if (!child) return;
    auto it = std::find(children.begin(), children.end(), sibling);
    if (it != children.end()) ++it;
    child->parent = this;
    children.insert(it, child);
    AddEvent e;
    child->onAdd(e);
}

void Widget::removeChild(Widget* child) {
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return;
    RemoveEvent e;
    child->onRemove(e);
    if (EventState* state = contextGet()->event) state->finalizeWidget(child);
    children.erase(it);
    child->parent = nullptr;
}

void Widget::clearChildren() {
    while (!children.empty()) {
        Widget* child = children.front();
        RemoveEvent e;
        child->onRemove(e);
        children.pop_front();
        child->parent = nullptr;
        delete child;
    }
}

void Widget::step() {
    for (auto it = children.begin(); it != children.end();) {
        Widget* child = *it;
        if (child->requestedDelete) {
            RemoveEvent e;
            child->onRemove(e);
            if (EventState* state = contextGet()->event) state->finalizeWidget(child);
            it = children.erase(it);
            child->parent = nullptr;
            delete child;
            continue;
        }
        child->step();
        ++it;
    }
}

void Widget::drawChild(Widget* child, const DrawArgs& args, int layer) {
    DrawArgs childArgs = args;
    bool sized = child->box.size.x > 0.f && child->box.size.y > 0.f;
    childArgs.clipBox = sized ? args.clipBox.intersect(child->box) : args.clipBox;
    childArgs.clipBox.pos = childArgs.clipBox.pos.minus(child->box.pos);
    nvgSave(args.vg);
    nvgTranslate(args.vg, child->box.pos.x, child->box.pos.y);
    if (layer == 0)
        child->draw(childArgs);
    else
        child->drawLayer(childArgs, layer);
    nvgRestore(args.vg);
}

namespace {
/** Children outside the visible part are skipped; a child that never got a size is drawn anyway,
 * since what it draws may well lie outside its empty box. */
bool isDrawn(Widget* child, const Widget::DrawArgs& args) {
    if (!child->visible) return false;
    if (child->box.size.x <= 0.f || child->box.size.y <= 0.f) return true;
    return args.clipBox.intersects(child->box);
}
}  // namespace

void Widget::draw(const DrawArgs& args) {
    for (Widget* child : children)
        if (isDrawn(child, args)) drawChild(child, args, 0);
}

void Widget::drawLayer(const DrawArgs& args, int layer) {
    for (Widget* child : children)
        if (isDrawn(child, args)) drawChild(child, args, layer);
}

}  // namespace rack::widget
