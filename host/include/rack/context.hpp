#pragma once
// What the host offers modules and panels at any moment: its engine, undo history and interface.

namespace rack {
namespace engine {
struct Engine;
}
namespace history {
struct State;
}
namespace app {
struct Scene;
}
namespace widget {
struct EventState;
}
namespace window {
struct Window;
}

struct Context {
    engine::Engine* engine = nullptr;
    history::State* history = nullptr;
    app::Scene* scene = nullptr;
    widget::EventState* event = nullptr;
    window::Window* window = nullptr;
};

/** The host's context; never null. */
Context* contextGet();
/** Replaces the context (tests, the headless runner); nullptr restores the host's own. */
void contextSet(Context* context);

}  // namespace rack

#define APP (::rack::contextGet())
