#pragma once
// SlotTableEffect, the base that sets an effect's slots up from its table (names, control types,
// row offsets, defaults), so FX modules, presets and stored patches address the right parameters,
// and the helpers each effect writes its table beside itself with.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "dsp/effects/Effect.h"

// One slot as the effect sets it up: name, control type and row in init_ctrltypes (with any
// parameter default or limits it writes there), and what init_default_values stores.
struct SlotSpec {
    enum Stored : uint8_t {
        Value,        // the value below (rounded for integer types)
        Minimum,      // the parameter's minimum
        Maximum,      // the parameter's maximum
        TypeDefault,  // the control type's own default
        Keep,         // nothing is written
    };
    enum Flag : int8_t { Leave = -1, Clear = 0, Raise = 1 };

    int index;
    const char* name;  // null: the slot keeps the name it has
    int ctrltype;
    int row_offset;
    Stored stored{Keep};
    float value{0.f};
    Flag deactivated{Leave};           // written by init_default_values
    float parameter_default{NAN};      // written by init_ctrltypes after the type, unless NaN
    int deform_type{-1};               // written by init_default_values unless negative
    float minimum{0.f}, maximum{0.f};  // limits init_ctrltypes writes when they differ
    bool extend_off{false};            // init_default_values switches the extended range off
};

struct SlotLayout {
    const SlotSpec* slots;
    int count;
};

class SlotTableEffect : public Effect {
  public:
    SlotTableEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values, SlotLayout layout)
        : Effect(storage, fxdata, values), layout(layout) {}
    void init_ctrltypes() override;
    void init_default_values() override;

  private:
    SlotLayout layout;
};

// The helpers an effect's slot table is written with.
namespace slot_spec {
using S = SlotSpec;

// init_ctrltypes stores a value it also makes the default; init_default_values writes the same.
constexpr S val(int i, const char* n, int type, int row, float v, bool setsDefault = false) {
    return {i, n, type, row, S::Value, v, S::Leave, setsDefault ? v : NAN};
}
constexpr S typed(int i, const char* n, int type, int row) {
    return {i, n, type, row, S::Keep};
}
constexpr S atMin(int i, const char* n, int type, int row, S::Flag deact) {
    return {i, n, type, row, S::Minimum, 0.f, deact};
}
constexpr S atMax(int i, const char* n, int type, int row, S::Flag deact) {
    return {i, n, type, row, S::Maximum, 0.f, deact};
}
constexpr S active(int i, const char* n, int type, int row, float v, bool setsDefault = false) {
    return {i, n, type, row, S::Value, v, S::Clear, setsDefault ? v : NAN};
}
constexpr S off(int i, const char* n, int type, int row, float v) {
    return {i, n, type, row, S::Value, v, S::Raise};
}
constexpr S flagOnly(int i, const char* n, int type, int row, S::Flag deact) {
    return {i, n, type, row, S::Keep, 0.f, deact};
}

template <size_t N>
constexpr SlotLayout layoutOf(const S (&slots)[N]) {
    return {slots, static_cast<int>(N)};
}
}  // namespace slot_spec
