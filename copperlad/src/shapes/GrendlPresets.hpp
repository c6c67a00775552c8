#pragma once
// Grendl's presets: the fifteen factory presets, the preset file text, and the marker that records
// which factory files were written into a folder.
#include "shapes/CombineEngine.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace shapes {

struct GrendlPreset {
    const char* name;
    CombineControls controls;
};

inline constexpr int kGrendlPresetCount = 15;
extern const GrendlPreset kGrendlPresets[kGrendlPresetCount];

struct PresetEntry {
    std::string name;
    std::string file;  // empty for a built-in factory preset
    CombineControls controls;
    bool hasSeeds = false;
    uint32_t seeds[3] = {};
};

/** The built-in entry of factory preset i + 1, named "%02d %s". */
PresetEntry factoryEntry(int i);
/** The preset file text of an entry; empty when it cannot be serialised. */
std::string presetText(const PresetEntry& entry);
/** Reads a preset file text into `entry` (controls and seeds); false when it is not a valid preset. */
bool parsePresetText(const std::string& text, PresetEntry& entry);
/** Waves, ratios and algorithm equal, parameter, phase and level each within 1e-4. */
bool sameControls(const CombineControls& a, const CombineControls& b);

struct FactoryMarker {
    int32_t version = 1;
    std::vector<std::pair<std::string, uint32_t>> files;
};

inline constexpr const char* kFactoryMarkerName = ".grendl-factory-presets";
uint32_t fnv1a(const std::string& text);
std::string formatFactoryMarker(const FactoryMarker& marker);
FactoryMarker parseFactoryMarker(const std::string& text);
/** Writes the factory files and a new marker into `folder`; true when every write succeeded. With
 * an old marker only the files still present and unedited since it was written are rewritten. */
bool writeFactoryPresets(const std::string& folder, const FactoryMarker* old);
/** A folder that is a volume name alone: three letters and a colon, with or without "/". */
bool isBareVolumeRoot(const std::string& folder);

}  // namespace shapes
