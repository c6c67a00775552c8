#pragma once
// Makes a context the host's (APP) for as long as a scope lives. Scopes nest; they may also end
// out of order (a test keeps two fixtures and drops the older first): the context that was current
// before the older one then passes to the younger, so no scope ever restores a context that is gone.
#include <rack/context.hpp>

namespace zazivi {

class ContextScope {
  public:
    explicit ContextScope(rack::Context* context);
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

  private:
    rack::Context* previous_;
    ContextScope* below_;  // the live scope that began before this one, or null
    ContextScope* above_ = nullptr;
};

}  // namespace zazivi
