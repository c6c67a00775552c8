#include "FlangerEffect.h"

#include "PatchStorageTypes.h"

namespace {
struct SlotSetup {
    const char* name;
    int ctrltype;
    int row_offset;
};
constexpr SlotSetup flangerSlots[FlangerEffect::numParams] = {
    {"Mode", ctl_flanger_mode, 23},      {"Waveform", ctl_fx_lfo_wave, -1},
    {"Rate", ctl_lfo_rate, -1},          {"Depth", ctl_percent, -1},
    {"Count", ctl_flanger_voices, 1},    {"Base Pitch", ctl_flanger_pitch, 1},
    {"Spacing", ctl_flanger_spacing, 1}, {"Feedback", ctl_percent, 3},
    {"HF Damping", ctl_percent, 3},      {"Width", ctl_decibel_narrow, 7},
    {"Mix", ctl_percent_bipolar, 7}};
constexpr const char* groupLabels[] = {"Modulation", "Combs", "Feedback", "Output"};
constexpr int groupRows[] = {1, 9, 17, 23};
}  // namespace

void FlangerEffect::init_ctrltypes() {
    Effect::init_ctrltypes();
    for (int i = 0; i < numParams; ++i) {
        fx_storage->p[i].set_name(flangerSlots[i].name);
        fx_storage->p[i].set_type(flangerSlots[i].ctrltype);
    }
    for (int i = 0; i < numParams; ++i) fx_storage->p[i].row_offset = flangerSlots[i].row_offset;
    applyRecords(Core::paramAt, numParams);
}

const char* FlangerEffect::group_label(int id) {
    return id >= 0 && id < 4 ? groupLabels[id] : nullptr;
}

int FlangerEffect::group_label_ypos(int id) {
    return id >= 0 && id < 4 ? groupRows[id] : 0;
}
