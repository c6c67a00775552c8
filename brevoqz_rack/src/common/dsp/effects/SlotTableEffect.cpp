#include "SlotTableEffect.h"

#include <cmath>

#include "ControlTypes.h"
#include "PatchStorageTypes.h"

namespace {
void storeValue(Parameter& p, float v) {
    if (p.valtype == valtype_float)
        p.value.f = v;
    else if (p.valtype == valtype_int)
        p.value.i = static_cast<int>(std::lround(v));
    else
        p.value.b = v > 0.5f;
}
}  // namespace

void SlotTableEffect::init_ctrltypes() {
    Effect::init_ctrltypes();
    for (int k = 0; k < layout.count; ++k) {
        const SlotSpec& s = layout.slots[k];
        Parameter& p = fx_storage->p[s.index];
        if (s.name) p.set_name(s.name);
        p.set_type(s.ctrltype);
        if (s.minimum != s.maximum) {
            p.min_value.f = s.minimum;
            p.max_value.f = s.maximum;
        }
        if (!std::isnan(s.parameter_default)) {
            if (p.valtype == valtype_int)
                p.default_value.i = static_cast<int>(std::lround(s.parameter_default));
            else
                p.default_value.f = s.parameter_default;
        }
    }
    // The type resets the row, so rows come after every type.
    for (int k = 0; k < layout.count; ++k)
        fx_storage->p[layout.slots[k].index].row_offset = layout.slots[k].row_offset;
}

void SlotTableEffect::init_default_values() {
    for (int k = 0; k < layout.count; ++k) {
        const SlotSpec& s = layout.slots[k];
        Parameter& p = fx_storage->p[s.index];
        switch (s.stored) {
            case SlotSpec::Value:
                storeValue(p, s.value);
                break;
            case SlotSpec::Minimum:
                p.value = p.min_value;
                break;
            case SlotSpec::Maximum:
                p.value = p.max_value;
                break;
            case SlotSpec::TypeDefault:
                p.value = p.default_value;
                break;
            case SlotSpec::Keep:
                break;
        }
        if (s.deactivated != SlotSpec::Leave) p.deactivated = s.deactivated == SlotSpec::Raise;
        if (s.deform_type >= 0) p.deform_type = s.deform_type;
        if (s.extend_off) p.set_extend_range(false);
    }
}
