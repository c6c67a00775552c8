// Gives the host's own context an interface (window, event state, scene) at load, so that panels
// made outside any test or runner context find APP->window, APP->event and APP->scene set.
#include "rack/app/Scene.hpp"
#include "rack/context.hpp"
#include "rack/widget/EventState.hpp"
#include "rack/window/Window.hpp"

namespace {

const bool kHostInterfaceReady = [] {
    rack::Context* context = rack::contextGet();
    if (!context->window) context->window = &rack::window::hostWindow();
    if (!context->event) {
        static auto* events = new rack::widget::EventState;
        context->event = events;
    }
    if (!context->scene) {
        static auto* scene = new rack::app::Scene;
        context->scene = scene;
        context->event->rootWidget = scene;
    }
    return true;
}();

}  // namespace
