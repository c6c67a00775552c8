#include "FxUserPreset.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include <fmt/format.h>
#include <tinyxml.h>

#include "BrevoStorage.h"
#include "XmlFile.h"

namespace Brevo::Storage {

namespace {

bool lessIgnoringCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

}  // namespace

bool FxUserPreset::readFromXMLSnapshot(Preset& preset, TiXmlElement* s) {
    const char* name = s ? s->Attribute("name") : nullptr;
    if (!name) return false;
    preset.presetName = name;
    int type = 0;
    if (s->QueryIntAttribute("type", &type) == TIXML_SUCCESS) preset.effectType = type;
    for (int i = 0; i < 12; ++i) {
        const std::string p = fmt::format("p{}", i);
        double v = 0;
        if (s->QueryDoubleAttribute(p.c_str(), &v) == TIXML_SUCCESS)
            preset.paramValues[i] = static_cast<float>(v);
        if (s->QueryDoubleAttribute((p + "_temposync").c_str(), &v) == TIXML_SUCCESS && v != 0)
            preset.paramTempoSync[i] = true;
        if (s->QueryDoubleAttribute((p + "_extend_range").c_str(), &v) == TIXML_SUCCESS && v != 0)
            preset.paramExtendRange[i] = true;
        if (s->QueryDoubleAttribute((p + "_deactivated").c_str(), &v) == TIXML_SUCCESS && v != 0)
            preset.paramDeactivated[i] = true;
        // Truncated toward zero; a value beyond any deform type (or no number) must not overflow.
        if (s->QueryDoubleAttribute((p + "_deform_type").c_str(), &v) == TIXML_SUCCESS)
            preset.paramDeformType[i] =
                std::isfinite(v) ? static_cast<int>(std::clamp(v, -1.0e6, 1.0e6)) : -1;
    }
    return true;
}

void FxUserPreset::doPresetRescan(BrevoStorage* storage, bool forceRescan) {
    if (scanDone && !forceRescan) return;
    presetsByType.clear();
    scanDone = true;

    namespace fs = ghc::filesystem;
    // Without a user data folder the user preset folder is the bare name "FX Presets", found where
    // the host resolves any relative path.
    const fs::path userRoot = storage->userFxPresetsPath;
    const fs::path factoryRoot = storage->dataPath / fs::path("fx_presets");

    // A folder that cannot be listed is reported and the walk goes on, so it costs only its own
    // presets, not every other folder's.
    std::deque<std::pair<fs::path, bool>> queue{{userRoot, false}, {factoryRoot, true}};
    std::vector<std::pair<fs::path, bool>> files;
    while (!queue.empty()) {
        auto [folder, factory] = queue.front();
        queue.pop_front();
        if (folder.empty()) continue;
        try {
            if (!fs::is_directory(folder)) continue;
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (fs::is_directory(entry.path()))
                    queue.emplace_back(entry.path(), factory);
                else if (entry.path().extension().string() == ".brvfx")
                    files.emplace_back(entry.path(), factory);
            }
        } catch (const fs::filesystem_error& e) {
            storage->reportError(
                std::string("Experienced file system error when scanning user FX. ") + e.what(),
                "FileSystem Error", BrevoStorage::GENERAL_ERROR, true);
        }
    }

    for (const auto& [file, factory] : files) {
        Preset preset;
        preset.filePath = file.generic_string();
        TiXmlDocument doc;
        if (!loadXmlFile(doc, file)) continue;
        TiXmlElement* single = nullptr;
        for (TiXmlNode* n = doc.FirstChild("single-fx"); n && !single; n = n->NextSibling("single-fx"))
            single = n->ToElement();
        if (!single) continue;
        TiXmlElement* snapshot = single->FirstChildElement("snapshot");
        int type = 0;
        if (!snapshot || snapshot->QueryIntAttribute("type", &type) != TIXML_SUCCESS) continue;
        // Choice for a type outside the known effects: such a file belongs to no effect and is skipped
        // (it also has no short name to take its category from).
        if (type < 0 || type >= n_fx_types) continue;
        int sv = 24;
        if (single->QueryIntAttribute("streaming_version", &sv) == TIXML_SUCCESS)
            preset.streamingVersion = sv;
        preset.effectType = type;
        preset.isFactoryPreset = factory;

        const fs::path root = factory ? factoryRoot : userRoot;
        fs::path parent = file.lexically_relative(root).parent_path();
        // Joined from the listed elements as they are (a folder name need not be UTF-8).
        fs::path category;
        bool first = true;
        for (const auto& element : parent) {
            if (element.empty()) continue;
            if (first) {
                first = false;
                if (element.string() == fx_type_shortnames[type]) continue;
            }
            category /= element;
        }
        preset.categoryPath = category;

        if (readFromXMLSnapshot(preset, snapshot)) presetsByType[preset.effectType].push_back(preset);
    }

    for (auto& [type, list] : presetsByType) {
        std::sort(list.begin(), list.end(), [](const Preset& a, const Preset& b) {
            if (a.effectType != b.effectType) return a.effectType < b.effectType;
            if (a.isFactoryPreset != b.isFactoryPreset) return a.isFactoryPreset;
            if (a.categoryPath != b.categoryPath) return a.categoryPath < b.categoryPath;
            return lessIgnoringCase(a.presetName, b.presetName);
        });
    }
}

std::vector<FxUserPreset::Preset> FxUserPreset::getPresetsForSingleType(int type) const {
    auto it = presetsByType.find(type);
    if (it == presetsByType.end()) return {};
    return it->second;
}

}  // namespace Brevo::Storage
