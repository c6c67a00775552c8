#include "CoreEffect.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <source_location>
#include <sstream>
#include <string_view>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"

using vlk::basic_blocks::params::ParamMetaData;

bool SlotHost::extended(int param) const {
    return slot->p[param].extend_range;
}
float SlotHost::extendedValue(int param, float x) const {
    return slot->p[param].get_extended(x);
}

float SlotHost::dbToLinear(float db) const {
    return storage->db_to_linear(db);
}
float SlotHost::noteToPitchIgnoringTuning(float note) const {
    return storage->note_to_pitch_ignoring_tuning(note);
}
float SlotHost::noteToPitchInv(float note) const {
    return storage->note_to_pitch_inv(note);
}
float SlotHost::envelopeRateLinear(float x) const {
    return storage->envelope_rate_linear(x);
}
float SlotHost::rand01() const {
    return storage->rand_01(storage->rng);
}

CoreEffect::CoreEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : Effect(storage, fxdata, values), host(storage, fxdata) {
    controls.floatValue = param_float;
    controls.intValue = param_int;
    static_assert(vlk::effects::core::Controls::slotCount == n_params);
    for (int i = 0; i < n_params; ++i) {
        const Parameter& p = fxdata->p[i];
        controls.flags[i] = {&p.deactivated, &p.temposync, &p.deform_type};
    }
    controls.sampleRateHz = &storage->sampleRate;
    controls.sampleRateInverse = &storage->sampleRateDoubleInv;
    controls.tempoRatioValue = &storage->tempoSyncRatio;
    controls.tempoRatioInverseValue = &storage->tempoSyncRatioInv;
    controls.host = &host;
}

bool CoreEffect::loadSlotValues() {
    if (!param_values) return false;
    for (int i = 0; i < n_params; ++i) std::memcpy(param_float[i], &fx_storage->p[i].value, sizeof(pdata));
    return true;
}

namespace {
// Where the mismatch lines say they come from: this file from the plug-in's folder on, the same
// whatever the build folder, and the line of the check.
std::string checkLocation(std::source_location here = std::source_location::current()) {
    std::string_view file = here.file_name();
    if (const auto at = file.rfind("brevoqz_rack/"); at != std::string_view::npos) file.remove_prefix(at);
    return std::string(file) + ":" + std::to_string(here.line());
}

class MismatchReport {
  public:
    MismatchReport(int type, int index, const ParamMetaData& m)
        : fxName(type >= 0 && type < n_fx_types ? fx_type_names[type] : ""), index(index), m(m) {}

    template <typename V>
    void check(const char* attr, V ours, V engine) const {
        if (ours == engine) return;
        static const std::string location = checkLocation();
        std::ostringstream line;
        line << "Metadata Mismatch (fx=" << fxName << " attr=" << attr << "): param[" << index << "]='"
             << m.name << "'; param metadata value=" << ours << " brevo value=" << engine << " " << location
             << "\n";
        std::cout << line.str() << std::flush;
    }

  private:
    const char* fxName;
    int index;
    const ParamMetaData& m;
};
}  // namespace

void CoreEffect::applyRecords(ParamRecord record, int count) {
    for (int i = 0; i < count; ++i) {
        const ParamMetaData m = record(i);
        Parameter& p = fx_storage->p[i];
        if (p.ctrltype == ctl_none && m.valueKind == ParamMetaData::NONE) continue;
        p.set_name(m.name.c_str());
        p.metadata = m;
        // A record that disagrees with the engine's control type is reported; the engine's range stays.
        const MismatchReport report(fx_storage->type.value.i, i, m);
        if (m.valueKind == ParamMetaData::FLOAT) {
            report.check("Minimum Values", m.minValue, p.min_value.f);
            report.check("Maximum Values", m.maxValue, p.max_value.f);
            p.default_value.f = m.defaultValue;
        } else if (m.valueKind == ParamMetaData::INT) {
            report.check("Minimum Values", static_cast<int>(m.minValue), p.min_value.i);
            report.check("Maximum Values", static_cast<int>(m.maxValue), p.max_value.i);
        }
        report.check("Can Temposync", m.canTemposync, p.can_temposync());
        report.check("Can Deform", m.canDeform, p.has_deformoptions());
        report.check("Can Be Absolute", m.canBeAbsolute, p.can_be_absolute());
        report.check("Can Extend", m.canExtend, p.can_extend_range());
        report.check("Can Deactivate", m.canDeactivate, p.can_deactivate());
        report.check("Supports string value", m.supportsStringValue, true);
    }
}

void CoreEffect::storeRecordDefaults(ParamRecord record, int count) {
    for (int i = 0; i < count; ++i) {
        const ParamMetaData m = record(i);
        Parameter& p = fx_storage->p[i];
        if (m.valueKind == ParamMetaData::FLOAT)
            p.value.f = m.defaultValue;
        else if (m.valueKind == ParamMetaData::INT)
            p.value.i = static_cast<int>(std::roundf(m.defaultValue));
    }
}
