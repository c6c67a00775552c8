#include "FXTestSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "BrevoQZ.h"

namespace fxtest {

std::string slugOf(int type) {
    switch (type) {
        case 2:
            return "Reverb";
        case 3:
            return "Phaser";
        case 4:
            return "RotarySpeaker";
        case 5:
            return "Distortion";
        case 7:
            return "FrequencyShifter";
        case 9:
            return "Chorus";
        case 10:
            return "Vocoder";
        case 11:
            return "Reverb2";
        case 12:
            return "Flanger";
        case 13:
            return "RingMod";
        case 15:
            return "Dravik";
        case 17:
            return "Resonator";
        case 18:
            return "Kest";
        case 19:
            return "Exciter";
        case 20:
            return "Ensemble";
        case 21:
            return "Plurator";
        case 22:
            return "Fogwen";
        case 24:
            return "Bramblor";
        case 27:
            return "SpringReverb";
        case 28:
            return "Tarrow";
        default:
            return "";
    }
}

FXWorld::FXWorld() : saved_(pluginInstance) {
    const char* dir = std::getenv("ZAZIVI_PLUGIN_DIR");
    plugin_ = std::make_unique<zazivi::testing::PluginFixture>(&init, "BrevoQZRack",
                                                               std::string(dir ? dir : ".") + "/BrevoQZRack");
}

FXWorld::~FXWorld() {
    plugin_.reset();
    pluginInstance = saved_;
}

DataFolder::DataFolder(const std::string& fxSection,
                       const std::vector<std::pair<std::string, std::string>>& presetFiles) {
    std::string pattern = (std::filesystem::temp_directory_path() / "brevo-fx-data-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    path_ = mkdtemp(buffer.data());
    std::ofstream(path_ + "/configuration.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<midictrl/>\n<fx>\n"
        << fxSection << "\n</fx>\n";
    for (const auto& [relative, text] : presetFiles) {
        std::filesystem::path p(path_ + "/fx_presets/" + relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    if (const char* e = std::getenv("BREVO_DATA_HOME")) {
        saved_ = e;
        hadSaved_ = true;
    }
    setenv("BREVO_DATA_HOME", path_.c_str(), 1);
}

DataFolder::~DataFolder() {
    if (hadSaved_)
        setenv("BREVO_DATA_HOME", saved_.c_str(), 1);
    else
        unsetenv("BREVO_DATA_HOME");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace fxtest
