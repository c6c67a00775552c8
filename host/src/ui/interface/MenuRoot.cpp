#include "rack/app/Scene.hpp"
#include "rack/context.hpp"
#include "rack/ui/MenuHelpers.hpp"
#include "rack/widget/EventState.hpp"

namespace rack::ui {

widget::Widget* menuRoot() {
    if (app::Scene* scene = contextGet()->scene) return scene;
    // Without a scene, menus still open as real widget trees under a root of their own.
    static widget::Widget* root = [] {
        auto* w = new widget::OpaqueWidget;
        w->box.size = math::Vec(1280, 720);
        return w;
    }();
    return root;
}

math::Vec menuMousePos() {
    if (widget::EventState* events = contextGet()->event) return events->mousePos;
    return math::Vec();
}

}  // namespace rack::ui
