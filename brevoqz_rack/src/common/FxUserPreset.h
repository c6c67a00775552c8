#pragma once
// Single-effect presets (".brvfx" files) from the factory folder "fx_presets" of the data folder and
// the user's "FX Presets" folder, grouped by effect type and sorted.
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "Filesystem.h"
#include "dsp/effects/EffectChoiceNames.h"

class BrevoStorage;
class TiXmlElement;

namespace Brevo::Storage {

constexpr int n_fx_types = ::n_fx_types;
// The factory preset folders are named after the effect types' short names.
using ::fx_type_shortnames;

class FxUserPreset {
  public:
    struct Preset {
        std::string filePath;
        std::string presetName;
        int streamingVersion{24};
        ghc::filesystem::path categoryPath;
        bool isFactoryPreset{false};
        int effectType{0};
        std::array<float, 12> paramValues{};
        std::array<bool, 12> paramTempoSync{};
        std::array<bool, 12> paramExtendRange{};
        std::array<bool, 12> paramDeactivated{};
        std::array<int, 12> paramDeformType{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    };

    void doPresetRescan(BrevoStorage* storage, bool forceRescan = false);
    std::vector<Preset> getPresetsForSingleType(int type) const;
    bool readFromXMLSnapshot(Preset& preset, TiXmlElement* snapshot);

    std::unordered_map<int, std::vector<Preset>> presetsByType;
    bool scanDone{false};
};

}  // namespace Brevo::Storage
