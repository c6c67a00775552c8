#include "zazivi/ContextScope.hpp"

namespace zazivi {

namespace {
// The youngest live scope. Scopes are made and ended on the thread that drives the host.
ContextScope* youngest = nullptr;
}  // namespace

ContextScope::ContextScope(rack::Context* context) : previous_(rack::contextGet()), below_(youngest) {
    if (below_) below_->above_ = this;
    youngest = this;
    rack::contextSet(context);
}

ContextScope::~ContextScope() {
    if (above_) {
        // A younger scope is still live: it restores what this one would have.
        above_->previous_ = previous_;
        above_->below_ = below_;
        if (below_) below_->above_ = above_;
        return;
    }
    youngest = below_;
    if (below_) below_->above_ = nullptr;
    rack::contextSet(previous_);
}

}  // namespace zazivi
