#include "TarrowEffect.h"

#include "PatchStorageTypes.h"

namespace {
struct SlotSetup {
    int ctrltype;
    int row_offset;
};
constexpr SlotSetup tarrowSlots[TarrowEffect::numParams] = {
    {ctl_decibel_narrow, 1}, {ctl_decibel_narrow_ext3_deform, 3},
    {ctl_percent, 3},        {ctl_tarrow_switch, 5},
    {ctl_tarrow_mode, 5},    {ctl_percent, 5},
    {ctl_percent, 7},        {ctl_decibel_narrow, 7},
    {ctl_percent, 9},        {ctl_decibel_narrow, 9},
    {ctl_percent, 9}};
constexpr const char* groupLabels[] = {"Input", "Bass Boost", "Saturation", "Noise", "Output"};
constexpr int groupRows[] = {1, 5, 11, 19, 25};
}  // namespace

void TarrowEffect::init_ctrltypes() {
    Effect::init_ctrltypes();
    for (int i = 0; i < numParams; ++i) {
        fx_storage->p[i].set_type(tarrowSlots[i].ctrltype);
        fx_storage->p[i].row_offset = tarrowSlots[i].row_offset;
    }
    applyRecords(Core::paramAt, numParams);
}

const char* TarrowEffect::group_label(int id) {
    return id >= 0 && id < 5 ? groupLabels[id] : nullptr;
}

int TarrowEffect::group_label_ypos(int id) {
    return id >= 0 && id < 5 ? groupRows[id] : 0;
}
