#include "rack/widget/FramebufferWidget.hpp"

namespace rack::widget {

FramebufferWidget::FramebufferWidget() = default;
FramebufferWidget::~FramebufferWidget() = default;

void FramebufferWidget::step() {
    Widget::step();
}

void FramebufferWidget::draw(const DrawArgs& args) {
    currentArgs_ = &args;
    drawFramebuffer();
    currentArgs_ = nullptr;
    dirty = false;
}

void FramebufferWidget::drawFramebuffer() {
    if (currentArgs_) Widget::draw(*currentArgs_);
}

void FramebufferWidget::render(math::Vec, math::Vec, math::Rect) {
    dirty = false;
}

void FramebufferWidget::onDirty(const DirtyEvent& e) {
    dirty = true;
    Widget::onDirty(e);
}

void FramebufferWidget::onContextCreate(const ContextCreateEvent& e) {
    dirty = true;
    Widget::onContextCreate(e);
}

void FramebufferWidget::onContextDestroy(const ContextDestroyEvent& e) {
    dirty = true;
    Widget::onContextDestroy(e);
}

}  // namespace rack::widget
