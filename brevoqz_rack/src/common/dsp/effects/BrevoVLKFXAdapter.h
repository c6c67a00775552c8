#pragma once
// The adapter that runs an effect core (libs/dsp/effects) as an engine Effect: set-up copies the slot
// values and initialises the core, the family defaults come from the core's metadata, and the
// engine's control types are checked against that metadata, each disagreement reported as a line.
//
// A core T offers: numParams, effectName, paramAt(i), initialize(), processBlock(l, r) and
// ringoutBlocks().

#include <cmath>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "PatchStorageTypes.h"
#include "dsp/effects/BrevoFXConfig.h"
#include "dsp/effects/Effect.h"

namespace brevo::vlkfx {

// Where the mismatch lines say they come from: a fixed path, the same whatever the build folder.
inline constexpr const char* metadataCheckLocation =
    "brevoqz_rack/src/common/dsp/effects/BrevoVLKFXAdapter.h:224";

template <typename T>
class BrevoVLKFXBase : public T {
  public:
    using ParamMetaData = vlk::basic_blocks::params::ParamMetaData;

    BrevoVLKFXBase(BrevoStorage* storage, FxStorage* slot, pdata* values) : T(storage, slot, values) {}

    const char* get_effectname() override { return T::effectName; }

    void init() override {
        if (!this->param_values) return;
        for (int i = 0; i < Effect::n_params; ++i)
            std::memcpy(this->param_float[i], &this->fx_storage->p[i].value, sizeof(pdata));
        T::initialize();
    }

    void init_default_values() override {
        for (int i = 0; i < T::numParams; ++i) {
            const ParamMetaData m = this->paramAt(i);
            Parameter& p = this->fx_storage->p[i];
            if (m.valueKind == ParamMetaData::FLOAT)
                p.value.f = m.defaultValue;
            else if (m.valueKind == ParamMetaData::INT)
                p.value.i = static_cast<int>(std::roundf(m.defaultValue));
        }
    }

    int get_ringout_decay() override { return T::ringoutBlocks(); }
    void process(float* dataL, float* dataR) override { T::processBlock(dataL, dataR); }
    void suspend() override { T::initialize(); }
    void sampleRateReset() override { T::initialize(); }

    /** The last step of each engine class's init_ctrltypes, after the control types are set. */
    void configureControlsFromFXMetadata() {
        for (int i = 0; i < T::numParams; ++i) {
            const ParamMetaData m = this->paramAt(i);
            Parameter& p = this->fx_storage->p[i];
            if (p.ctrltype == ctl_none && m.valueKind == ParamMetaData::NONE) continue;
            if (m.name.empty()) std::cout << "\n\n----- " << i << " " << p.get_name() << "\n" << std::flush;
            p.set_name(m.name.c_str());
            p.metadata = m;
            if (m.valueKind == ParamMetaData::FLOAT) {
                if (m.minValue != p.min_value.f) mismatch(i, m, "Minimum Values", m.minValue, p.min_value.f);
                if (m.maxValue != p.max_value.f) mismatch(i, m, "Maximum Values", m.maxValue, p.max_value.f);
                p.default_value.f = m.defaultValue;
            } else if (m.valueKind == ParamMetaData::INT) {
                const int lo = static_cast<int>(m.minValue), hi = static_cast<int>(m.maxValue);
                if (lo != p.min_value.i) mismatch(i, m, "Minimum Values", lo, p.min_value.i);
                if (hi != p.max_value.i) mismatch(i, m, "Maximum Values", hi, p.max_value.i);
            }
            checkAbility(i, m, "Can Temposync", m.canTemposync, p.can_temposync());
            checkAbility(i, m, "Can Deform", m.canDeform, p.has_deformoptions());
            checkAbility(i, m, "Can Be Absolute", m.canBeAbsolute, p.can_be_absolute());
            checkAbility(i, m, "Can Extend", m.canExtend, p.can_extend_range());
            checkAbility(i, m, "Can Deactivate", m.canDeactivate, p.can_deactivate());
            if (!m.supportsStringValue) mismatch(i, m, "Supports string value", false, true);
        }
    }

  private:
    void checkAbility(int i, const ParamMetaData& m, const char* attr, bool ours, bool engine) {
        if (ours != engine) mismatch(i, m, attr, ours, engine);
    }

    template <typename V>
    void mismatch(int i, const ParamMetaData& m, const char* attr, V ours, V engine) {
        const int type = this->fx_storage->type.value.i;
        const char* fxName = type >= 0 && type < n_fx_types ? fx_type_names[type] : "";
        std::ostringstream line;
        line << "Metadata Mismatch (fx=" << fxName << " attr=" << attr << "): param[" << i << "]='" << m.name
             << "'; param metadata value=" << ours << " brevo value=" << engine << " "
             << metadataCheckLocation << "\n";
        std::cout << line.str() << std::flush;
    }
};

}  // namespace brevo::vlkfx
