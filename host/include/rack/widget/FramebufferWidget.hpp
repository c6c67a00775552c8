#pragma once
#include "rack/widget/Widget.hpp"

namespace rack::widget {

/** Caches the drawing of its children until marked dirty. This host draws the children every
 * frame (drawing is cheap off screen), but keeps the dirty flag so that widgets that mark
 * themselves dirty behave and can be checked as on the hardware. */
struct FramebufferWidget : Widget {
    /** The children must be drawn anew; cleared when they are drawn. */
    bool dirty = true;
    bool bypassed = false;
    /** Extra resolution of the cache; kept for callers, the drawing here is exact. */
    float oversample = 1.f;
    bool dirtyOnSubpixelChange = true;

    FramebufferWidget();
    ~FramebufferWidget() override;
    void setDirty(bool dirty = true) { this->dirty = dirty; }
    bool isDirty() const { return dirty; }

    void step() override;
    void draw(const DrawArgs& args) override;
    /** Draws the cached content; by default the children. */
    virtual void drawFramebuffer();
    void render(math::Vec scale = math::Vec(1, 1), math::Vec offsetF = math::Vec(0, 0),
                math::Rect clipBox = math::Rect::inf());
    NVGLUframebuffer* getFramebuffer() { return nullptr; }
    math::Vec getFramebufferSize() { return box.size; }
    void deleteFramebuffer() {}
    void onDirty(const DirtyEvent& e) override;
    void onContextCreate(const ContextCreateEvent& e) override;
    void onContextDestroy(const ContextDestroyEvent& e) override;

  private:
    /** The arguments of the draw in progress, for drawFramebuffer. */
    const DrawArgs* currentArgs_ = nullptr;
};

}  // namespace rack::widget
