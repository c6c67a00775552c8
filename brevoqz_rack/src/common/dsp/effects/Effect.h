#pragma once

#include "Parameter.h"

class BrevoStorage;
struct FxStorage;

// Base of the engine effects. An effect types and names the twelve parameters of its slot.
class alignas(16) Effect {
  public:
    Effect(BrevoStorage* storage, FxStorage* fxdata, pdata* pd) : storage(storage), fxdata(fxdata), pd(pd) {}
    virtual ~Effect() = default;

    virtual void init_ctrltypes() {}
    virtual void handleStreamingMismatches(int /*streamingRevision*/, int /*currentRevision*/) {}

    BrevoStorage* storage;
    FxStorage* fxdata;
    pdata* pd;
};

// A new effect of the type (1..29), which the caller owns (hold it in a std::unique_ptr<Effect>); null
// for 0, any other number, and for the types whose engine is not part of the plug-in yet.
Effect* spawn_effect(int id, BrevoStorage* storage, FxStorage* fxdata, pdata* pd);
