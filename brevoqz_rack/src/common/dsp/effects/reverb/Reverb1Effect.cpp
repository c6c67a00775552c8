#include "Reverb1Effect.h"

#include "PatchStorageTypes.h"

namespace {
struct SlotSetup {
    int ctrltype;
    int row_offset;
    float default_value;
};
constexpr SlotSetup reverb1Slots[Reverb1Effect::numParams] = {
    {ctl_envtime, 1, -4.f},     {ctl_reverb_shape, 3, 0.f},  {ctl_percent, 3, 0.5f},
    {ctl_reverb_time, 3, 1.f},  {ctl_percent, 3, 0.2f},      {ctl_freq_audible_deactivatable_low, 5, -24.f},
    {ctl_freq_audible, 5, 0.f}, {ctl_decibel, 5, 0.f},       {ctl_freq_audible_deactivatable_high, 5, 72.f},
    {ctl_percent, 9, 0.5f},     {ctl_decibel_narrow, 5, 0.f}};
constexpr const char* groupLabels[] = {"Pre-Delay", "Reverb", "EQ", "Output"};
constexpr int groupRows[] = {1, 5, 15, 25};
}  // namespace

void Reverb1Effect::init_ctrltypes() {
    Effect::init_ctrltypes();
    for (int i = 0; i < numParams; ++i) {
        fx_storage->p[i].set_type(reverb1Slots[i].ctrltype);
        // Pre-delay, shape and size stay out of the effect's layout.
        if (i <= Size) fx_storage->p[i].enabled = false;
    }
    for (int i = 0; i < numParams; ++i) fx_storage->p[i].row_offset = reverb1Slots[i].row_offset;
    applyRecords(Core::paramAt, numParams);
}

void Reverb1Effect::init_default_values() {
    for (int i = 0; i < numParams; ++i) {
        if (i == RoomShape)
            fx_storage->p[i].value.i = 0;
        else
            fx_storage->p[i].value.f = reverb1Slots[i].default_value;
    }
    fx_storage->p[LowCut].deactivated = false;
    fx_storage->p[HighCut].deactivated = false;
}

const char* Reverb1Effect::group_label(int id) {
    return id >= 0 && id < 4 ? groupLabels[id] : nullptr;
}

int Reverb1Effect::group_label_ypos(int id) {
    return id >= 0 && id < 4 ? groupRows[id] : 0;
}

void Reverb1Effect::handleStreamingMismatches(int streamingRevision, int /*currentRevision*/) {
    if (streamingRevision <= 15) {
        fx_storage->p[LowCut].deactivated = false;
        fx_storage->p[HighCut].deactivated = false;
    }
}
