#include "PhaserEffect.h"

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "PatchStorageTypes.h"

namespace {
struct SlotSetup {
    int index;
    const char* name;
    int ctrltype;
};
// In the order the engine names and types them.
constexpr SlotSetup phaserSlots[] = {{PhaserEffect::Waveform, "Waveform", ctl_fx_lfo_wave},
                                     {PhaserEffect::Rate, "Rate", ctl_lfo_rate_deactivatable},
                                     {PhaserEffect::Depth, "Depth", ctl_percent},
                                     {PhaserEffect::Stereo, "Stereo", ctl_percent},
                                     {PhaserEffect::Count, "Count", ctl_phaser_stages},
                                     {PhaserEffect::Spread, "Spread", ctl_percent},
                                     {PhaserEffect::Center, "Center", ctl_percent_bipolar},
                                     {PhaserEffect::Sharpness, "Sharpness", ctl_percent_bipolar},
                                     {PhaserEffect::Feedback, "Feedback", ctl_percent_bipolar},
                                     {PhaserEffect::Tone, "Tone", ctl_percent_bipolar_deactivatable},
                                     {PhaserEffect::Width, "Width", ctl_decibel_narrow},
                                     {PhaserEffect::Mix, "Mix", ctl_percent}};
constexpr int rowOffsets[PhaserEffect::numParams] = {15, 17, 13, -3, -3, -3, 17, 13, -5, -5, -19, 1};
constexpr const char* groupLabels[] = {"Modulation", "Stages", "Filter", "Output"};
constexpr int groupRows[] = {1, 11, 23, 27};

PhaserEffect::PhaserDeactivate phGroupDeact;
}  // namespace

bool PhaserEffect::PhaserDeactivate::getValue(const Parameter* p) const {
    if (!p || !p->storage || p->ctrlgroup != group_fx) return false;
    const int slotNumber = p->ctrlgroup_entry;
    if (slotNumber < 0 || slotNumber >= n_fx_slots) return false;
    const FxStorage& slot = p->storage->getPatch().fx_slots[slotNumber];
    return p == &slot.p[Spread] && slot.p[Count].value.i == 1;
}

void PhaserEffect::init_ctrltypes() {
    Effect::init_ctrltypes();
    for (const auto& s : phaserSlots) {
        fx_storage->p[s.index].set_name(s.name);
        fx_storage->p[s.index].set_type(s.ctrltype);
    }
    for (int i = 0; i < numParams; ++i) fx_storage->p[i].row_offset = rowOffsets[i];
    fx_storage->p[Spread].dynamic_deactivation = &phGroupDeact;
    applyRecords(Core::paramAt, numParams);
}

const char* PhaserEffect::group_label(int id) {
    return id >= 0 && id < 4 ? groupLabels[id] : nullptr;
}

int PhaserEffect::group_label_ypos(int id) {
    return id >= 0 && id < 4 ? groupRows[id] : 0;
}
