#include "DelayEffect.h"

#include "PatchStorageTypes.h"

namespace {
constexpr int delayCtrltypes[DelayEffect::numParams] = {ctl_envtime,
                                                        ctl_delay_time,
                                                        ctl_percent_extendable_deform,
                                                        ctl_percent_extendable,
                                                        ctl_freq_audible_deactivatable_low,
                                                        ctl_freq_audible_deactivatable_high,
                                                        ctl_lfo_rate,
                                                        ctl_detune_cents,
                                                        ctl_stereo_balance,
                                                        ctl_none,
                                                        ctl_percent,
                                                        ctl_decibel_narrow};
constexpr int rowOffsets[DelayEffect::numParams] = {5, 5, 7, 7, 7, 7, 9, 9, -15, 0, 9, 5};
constexpr const char* groupLabels[] = {"Input", "Delay Time", "Feedback/EQ", "Modulation", "Output"};
constexpr int groupRows[] = {1, 5, 11, 21, 27};
}  // namespace

void DelayEffect::init_ctrltypes() {
    Effect::init_ctrltypes();
    fx_storage->p[Feedback].set_name("Feedback");
    for (int i = 0; i < numParams; ++i) fx_storage->p[i].set_type(delayCtrltypes[i]);
    for (int i = 0; i < numParams; ++i) fx_storage->p[i].row_offset = rowOffsets[i];
    applyRecords(Core::paramAt, numParams);
}

void DelayEffect::init_default_values() {
    auto& p = fx_storage->p;
    p[Left].value.f = -2.f;
    p[Right].value.f = -2.f;
    p[Right].deactivated = false;
    p[Feedback].value.f = 0.5f;
    p[Feedback].deform_type = 1;
    p[Feedback].set_extend_range(false);
    p[Crossfeed].value.f = 0.f;
    p[Crossfeed].set_extend_range(false);
    p[LowCut].value.f = -24.f;
    p[LowCut].deactivated = false;
    p[HighCut].value.f = 30.f;
    p[HighCut].deactivated = false;
    p[Rate].value.f = -2.f;
    p[Depth].value.f = 0.f;
    p[Depth].set_extend_range(false);
    p[Channel].value.f = 0.f;
    p[Mix].value.f = 0.5f;
    p[Width].value.f = 0.f;
}

const char* DelayEffect::group_label(int id) {
    return id >= 0 && id < 5 ? groupLabels[id] : nullptr;
}

int DelayEffect::group_label_ypos(int id) {
    return id >= 0 && id < 5 ? groupRows[id] : 0;
}

void DelayEffect::handleStreamingMismatches(int streamingRevision, int /*currentRevision*/) {
    auto& p = fx_storage->p;
    if (streamingRevision <= 15) {
        p[Right].deactivated = false;
        p[LowCut].deactivated = false;
        p[HighCut].deactivated = false;
    }
    if (streamingRevision <= 17) p[Feedback].deform_type = 1;
    if (streamingRevision <= 18) p[Feedback].set_extend_range(false);
    if (streamingRevision <= 21) {
        p[Crossfeed].set_extend_range(false);
        p[Depth].set_extend_range(false);
    }
}
