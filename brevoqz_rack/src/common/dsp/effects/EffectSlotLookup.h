#pragma once
// Parameter hooks are shared by every instance of an effect, so they learn which slot parameter asks
// from where the parameter sits in its effect slot of the patch.

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "Parameter.h"
#include "ParameterHooks.h"
#include "PatchStorageTypes.h"
#include "dsp/effects/Effect.h"

// The parameter's index (0..11) within its effect slot, with that slot; -1 (and the slot untouched)
// for a parameter outside every effect slot.
inline int effectSlotIndex(const Parameter* p, FxStorage*& slot) {
    if (!p || !p->storage || p->ctrlgroup != group_fx) return -1;
    if (p->ctrlgroup_entry < 0 || p->ctrlgroup_entry >= n_fx_slots) return -1;
    FxStorage& s = p->storage->getPatch().fx_slots[p->ctrlgroup_entry];
    const auto i = p - &s.p[0];
    if (i < 0 || i >= Effect::n_params) return -1;
    slot = &s;
    return static_cast<int>(i);
}

// Shows a parameter switched off while the parameter driving it is; subclasses name the driver.
struct FollowsDriverDeactivation : public ParameterDynamicDeactivationFunction {
    bool getValue(const Parameter* p) const override {
        const Parameter* driver = getPrimaryDeactivationDriver(p);
        return driver && driver->deactivated;
    }
};
