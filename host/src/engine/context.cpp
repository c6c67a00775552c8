#include "rack/context.hpp"

#include <atomic>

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
// Set by the thread that drives the host and read by process on the audio thread (APP), which
// only ever sees the context in force when it started.
std::atomic<Context*> current{nullptr};
}  // namespace

Context* contextGet() {
    Context* c = current.load(std::memory_order_relaxed);
    return c ? c : &hostContext();
}

void contextSet(Context* context) {
    current.store(context, std::memory_order_relaxed);
}

}  // namespace rack
