#include "rack/context.hpp"

#include "rack/engine/Engine.hpp"
#include "rack/history.hpp"

namespace rack {

namespace {
// The host's own engine and history, so that APP is usable before anything set a context.
Context& hostContext() {
    static engine::Engine engine;
    static history::State history;
    static Context context{&engine, &history, nullptr, nullptr, nullptr};
    return context;
}
Context* current = nullptr;
}  // namespace

Context* contextGet() {
    return current ? current : &hostContext();
}

void contextSet(Context* context) {
    current = context;
}

}  // namespace rack
