#include "BrevoStorage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "BrevoPatch.h"
#include "MSEGModulationHelper.h"
#include "XmlFile.h"
#include <rack/random.hpp>

namespace fs = ghc::filesystem;

const std::string BrevoStorage::skipPatchLoadDataPathSentinel = "<SKIP-PATCH-SENTINEL>";

namespace Brevo::Storage {

ScenesOutputData::ScenesOutputData() {
    for (auto& scene : sceneData)
        for (auto& channel : scene)
            channel = std::shared_ptr<float>(new float[8](), std::default_delete<float[]>());
}

const std::shared_ptr<float>& ScenesOutputData::getSceneData(int scene, int channel) const {
    return sceneData[scene & 1][channel & 1];
}

}  // namespace Brevo::Storage

namespace {

// A draw from the host's generator; the generator reduces it to a valid state. The host seeds its
// generator from the clock, as the device does, unless a run asks for a fixed seed to repeat exactly.
uint32_t hostSeed() {
    return rack::random::u32();
}

}  // namespace

BrevoStorage::BrevoStorage(const BrevoStorageConfig& config) {
    // Members start from their initialisers; the random source is seeded once.
    okCancelProvider = [](const std::string&, const std::string&, OkCancel def,
                          std::function<void(OkCancel)> callback) { callback(def); };
    rng.seed(config.randomSeed ? *config.randomSeed : hostSeed());
    for (auto& bank : midiProgramPatches)
        for (auto& program : bank) program = -1;

    // The skip sentinel means: no data folder and no lists.
    std::string workingDataPath = config.dataPath;
    bool buildLists = config.scanWavetablesAndPatches;
    if (workingDataPath == skipPatchLoadDataPathSentinel) {
        workingDataPath.clear();
        buildLists = false;
    }

    setSamplerate(48000.f);

    patch = std::make_unique<BrevoPatch>(this);

    sincTable = std::make_unique<vlk::filters::utilities::SincTable>();
    sincTable12Narrow = &sincTable->sincNarrow[0][0];
    sincTable12Wide = &sincTable->sincWide[0][0];
    sincTable8I16 = &sincTable->sincShortI16[0][0];

    clearPatchTables();
    init_tables();
    resetMidiControllers();
    for (auto& channel : audioIn) std::fill(std::begin(channel), std::end(channel), 0.f);

    locateUserFolders(workingDataPath);
    extraContentPaths = config.extraContentPaths;
    extraUserWavetablePaths = config.extraUserWavetablePaths;
    if (config.createUserDirectories && userDataPathIsDirectory) createUserDirectory();

    readConfigurationSnapshot();
    load_midi_controllers();

    patchDB = std::make_unique<Brevo::PatchStorage::PatchDB>(this);
    if (buildLists) {
        refresh_wtlist();
        refresh_patchlist();
    }

    loadWindowWavetable();
    resetTuning();
    Brevo::Formula::setupStorage(this);
    initMSEGShapes();
    readUserDefaultSettings();
    scanPresets();

    // The delay-line pool starts with 8 lines, so most String voices start without allocating.
    growDelayLinePool();
    growDelayLinePool();
}

// The patch's scenes start with no flags and no wavetables, and no oscillator carries extra data.
void BrevoStorage::clearPatchTables() {
    for (auto& scene : patch->scenes) {
        std::fill(std::begin(scene.scene_flags), std::end(scene.scene_flags), uint8_t(0));
        for (auto& osc : scene.oscillators) {
            for (auto& level : osc.wavetable.float_tables)
                std::fill(std::begin(level), std::end(level), nullptr);
            for (auto& level : osc.wavetable.int16_tables)
                std::fill(std::begin(level), std::end(level), nullptr);
            osc.extra_config_count = 0;
            std::fill(std::begin(osc.extra_config_data), std::end(osc.extra_config_data), 0.f);
        }
    }
}

void BrevoStorage::resetMidiControllers() {
    for (int i = 0; i < 8; ++i) {
        midiCustomControllers[i] = 41 + i;
        midiCustomControllerChannels[i] = -1;
    }
}

// The data folder (the environment may override it), the user folder (the user defaults may name
// another) and the folders inside the user folder.
void BrevoStorage::locateUserFolders(const std::string& workingDataPath) {
    std::string dataFolder = workingDataPath;
    // Environment overrides of the data folder ("BREVO_DATA_HOME" wins when both are set).
    if (const char* e = std::getenv("PIPELINE_OVERRIDE_DATA_HOME")) dataFolder = e;
    if (const char* e = std::getenv("BREVO_DATA_HOME")) dataFolder = e;
    if (!dataFolder.empty()) assignPath(dataFolder, dataPath);

    checkUserDataPath();
    userDefaultsFolder = userDataPath;
    openUserDefaults();

    std::string userPathDefault =
        Brevo::Storage::getUserDefaultValue(this, Brevo::Storage::userDataPath, std::string("UNSPEC"));
    if (userPathDefault != "UNSPEC") assignPath(userPathDefault, userDataPath);
    nameUserSubfolders();
}

// Texts from outside (the environment, the user defaults file) may not be UTF-8; such a text is
// reported and leaves the path as it was, since nothing may throw out of construction.
void BrevoStorage::assignPath(const std::string& text, fs::path& target) {
    try {
        target = fs::path(text);
    } catch (const fs::filesystem_error& e) {
        reportError(e.what(), "Path Error");
    }
}

// The user data folder is not known yet here, so this check only clears the flag.
void BrevoStorage::checkUserDataPath() {
    userDataPathIsDirectory = false;
    try {
        if (fs::is_directory(userDataPath))
            userDataPathIsDirectory = true;
        else if (!userDataPath.empty())
            reportError("Your user directory '" + userDataPath.string() + "' is not a directory.",
                        "Path Error");
    } catch (const fs::filesystem_error& e) {
        userDataPathIsDirectory = false;
        reportError(e.what(), "Path Error");
    }
}

void BrevoStorage::openUserDefaults() {
    userDefaultsProvider = std::make_unique<Brevo::Storage::UserDefaultsProvider>(
        userDataPath, "BrevoQZ", Brevo::Storage::defaultKeyToString,
        [this](const std::string& message, const std::string& title) {
            reportError(message, title, GENERAL_ERROR, true);
        });
    userDefaultsProvider->initMaps();
    userDefaultsProvider->readDefaultsFile(false);
}

void BrevoStorage::nameUserSubfolders() {
    userPatchesPath = userDataPath / fs::path("Patches");
    userMidiProgramsPath = userPatchesPath / fs::path(midiProgramsFolderName);
    userWavetablesPath = userDataPath / fs::path("Wavetables");
    userExportedWavetablesPath = userWavetablesPath / fs::path("Exported");
    userFxPresetsPath = userDataPath / fs::path("FX Presets");
    userMidiMappingsPath = userDataPath / fs::path("MIDI Mappings");
    userModulatorPresetsPath = userDataPath / fs::path("Modulator Presets");
    userSkinsPath = userDataPath / fs::path("Skins");
}

// The data folder's configuration file, or an empty MIDI section when there is none.
void BrevoStorage::readConfigurationSnapshot() {
    const fs::path configurationFile = dataPath / fs::path("configuration.xml");
    std::string snapshotText = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><midictrl/>";
    if (fs::exists(configurationFile))
        snapshotText = Brevo::Storage::readWholeFile(configurationFile).value_or(std::string());
    Brevo::Storage::parseXmlText(snapshotDocument, snapshotText);
}

void BrevoStorage::loadWindowWavetable() {
    const fs::path windowFile = dataPath / fs::path("windows.wt");
    if (!fs::exists(windowFile)) return;
    if (load_wt_wt(windowFile.string(), &windowWavetable)) return;
    windowWavetable.n_samples = 0;
    std::string message = std::string("Unable to load 'windows.wt' from file. ") +
                          "This is a fatal internal software error which should never occur!";
    reportError(message, "Resource Loading Error");
    // The number is the diagnostic's fixed tag, the same in every build; it is not this line's number.
    constexpr int kWindowLoadDiagnosticTag = 471;
    std::cout << __FILE__ << ":" << kWindowLoadDiagnosticTag << "|"
              << "BrevoStorage"
              << "| " << message << std::endl;
}

void BrevoStorage::resetTuning() {
    currentScale = Tunings::evenTemperament12NoteScale();
    currentMapping = Tunings::KeyboardMapping();
    savedScale = currentScale;
    savedMapping = currentMapping;
    currentTuning = Tunings::Tuning(currentScale, currentMapping, false);
    tuningIsStandard = true;
}

// Each scene's first six shapes are the voice envelopes' default, the other six the scene's.
void BrevoStorage::initMSEGShapes() {
    for (auto& scene : patch->mseg_shapes) {
        for (int i = 0; i < 12; ++i) {
            if (i < 6)
                Brevo::MSEG::createInitVoiceMSEG(&scene[i]);
            else
                Brevo::MSEG::createInitSceneMSEG(&scene[i]);
            Brevo::MSEG::rebuildCache(&scene[i]);
        }
    }
}

void BrevoStorage::readUserDefaultSettings() {
    monoPedalMode =
        static_cast<uint8_t>(Brevo::Storage::getUserDefaultValue(this, Brevo::Storage::monoPedalMode, 0));
    for (auto& scene : patch->scenes) scene.drift.set_extend_range(true);
    oscPortIn = Brevo::Storage::getUserDefaultValue(this, Brevo::Storage::openSoundControlPortIn, 53280);
    oscPortOut = Brevo::Storage::getUserDefaultValue(this, Brevo::Storage::openSoundControlPortOut, 53281);
    oscAddressOut = Brevo::Storage::getUserDefaultValue(this, Brevo::Storage::openSoundControlIPAddrOut,
                                                        std::string("127.0.0.1"));
    initialPatchName =
        Brevo::Storage::getUserDefaultValue(this, Brevo::Storage::initialPatchName, initialPatchName);
    initialPatchCategory =
        Brevo::Storage::getUserDefaultValue(this, Brevo::Storage::initialPatchCategory, initialPatchCategory);
    initialPatchCategoryType = Brevo::Storage::getUserDefaultValue(
        this, Brevo::Storage::initialPatchCategoryType, initialPatchCategoryType);
}

void BrevoStorage::scanPresets() {
    fxUserPresets = std::make_unique<Brevo::Storage::FxUserPreset>();
    try {
        fxUserPresets->doPresetRescan(this, false);
    } catch (const std::exception& e) {
        reportError(e.what(), "Error Scanning FX Presets");
    }
    modulatorPresets = std::make_unique<Brevo::Storage::ModulatorPreset>();
    modulatorPresets->forcePresetRescan();
}

BrevoStorage::~BrevoStorage() = default;

void BrevoStorage::DelayLineDeleter::operator()(DelayLine* line) const {
    line->~DelayLine();
    std::free(line);
}

void BrevoStorage::reportError(const std::string& message, const std::string& title,
                               const ErrorType errorType, bool reportToStdout) {
    if (reportToStdout) {
        std::cout << "Brevo Error [" << title << "]\n" << message << "\n" << std::flush;
    }
    if (errorListeners.empty()) {
        errorQueueLock.lock();
        errorQueue.emplace_back(message, title, errorType);
        errorQueueLock.unlock();
    }
    for (auto* listener : errorListeners) listener->onBrevoError(message, title, errorType);
}

void BrevoStorage::createUserDirectory() {
    try {
        if (!fs::is_directory(userDataPath) || !fs::is_directory(userPatchesPath)) {
            for (const auto& p : {userDataPath, userDefaultsFolder, userPatchesPath, userWavetablesPath,
                                  userModulatorPresetsPath, userFxPresetsPath, userExportedWavetablesPath,
                                  userSkinsPath, userMidiMappingsPath})
                fs::create_directories(p);
        }
        if (userDataPathIsDirectory && !fs::exists(userMidiProgramsPath))
            fs::create_directories(userMidiProgramsPath);
    } catch (const fs::filesystem_error& e) {
        reportError(std::string("User directory is non-writable. ") + e.what(),
                    "Unable to set up User Directory.");
        userDataPathIsDirectory = false;
    }
}

// Lines are 16-byte aligned, cleared when made.
void BrevoStorage::growDelayLinePool() {
    for (int i = 0; i < delayLineGrowth && delayLinePoolCount < delayLinePoolSize; ++i) {
        void* memory = std::aligned_alloc(16, (sizeof(DelayLine) + 15) & ~size_t(15));
        if (!memory) return;
        delayLinePool[delayLinePoolCount++].reset(new (memory) DelayLine(sincTable12Narrow));
    }
}

BrevoStorage::DelayLine* BrevoStorage::acquireDelayLine() {
    if (delayLinePoolCount == 0) growDelayLinePool();
    if (delayLinePoolCount == 0) return nullptr;
    return delayLinePool[--delayLinePoolCount].release();
}

void BrevoStorage::releaseDelayLine(DelayLine* line) {
    if (!line) return;
    // A full pool has no slot for the line: it keeps what fits and frees the rest.
    if (delayLinePoolCount >= delayLinePoolSize) {
        DelayLineDeleter()(line);
        return;
    }
    delayLinePool[delayLinePoolCount++].reset(line);
}

TiXmlElement* BrevoStorage::getSnapshotSection(const char* name) {
    TiXmlNode* node = snapshotDocument.FirstChild(name);
    if (node && node->ToElement()) return node->ToElement();
    TiXmlElement element(name);
    snapshotDocument.InsertEndChild(element);
    node = snapshotDocument.FirstChild(name);
    return node ? node->ToElement() : nullptr;
}

void BrevoStorage::load_midi_controllers() {
    TiXmlDocument user;
    TiXmlElement* midiconfig = nullptr;
    const fs::path file = userDataPath / fs::path("BrevoMIDIDefaults.xml");
    if (Brevo::Storage::loadXmlFile(user, file)) midiconfig = user.FirstChildElement("midiconfig");

    TiXmlElement* mc = midiconfig ? midiconfig->FirstChildElement("midictrl") : nullptr;
    if (!mc) mc = getSnapshotSection("midictrl");
    const int parameterCount = static_cast<int>(patch->parameter_list.size());
    for (TiXmlElement* e = mc ? mc->FirstChildElement("entry") : nullptr; e;
         e = e->NextSiblingElement("entry")) {
        int p = 0, ctrl = 0, chan = 0;
        if (e->QueryIntAttribute("p", &p) != TIXML_SUCCESS) continue;
        // The parameter number comes from a file: it indexes the list only inside it.
        if (p < 0 || p >= parameterCount) continue;
        bool haveCtrl = e->QueryIntAttribute("ctrl", &ctrl) == TIXML_SUCCESS;
        if (haveCtrl) patch->parameter_list[p]->midictrl = ctrl;
        if (e->QueryIntAttribute("chan", &chan) == TIXML_SUCCESS) {
            patch->parameter_list[p]->midichan = chan;
        } else {
            patch->parameter_list[p]->midichan = -1;
            if (haveCtrl && p >= 219 && p <= 491 && p + 273 < parameterCount)
                patch->parameter_list[p + 273]->midictrl = ctrl;
        }
    }

    TiXmlElement* cc = midiconfig ? midiconfig->FirstChildElement("customctrl") : nullptr;
    if (!cc) cc = getSnapshotSection("customctrl");
    for (TiXmlElement* e = cc ? cc->FirstChildElement("entry") : nullptr; e;
         e = e->NextSiblingElement("entry")) {
        int p = 0, ctrl = 0, chan = 0;
        if (e->QueryIntAttribute("p", &p) != TIXML_SUCCESS || p < 0 || p > 7) continue;
        if (e->QueryIntAttribute("ctrl", &ctrl) == TIXML_SUCCESS) midiCustomControllers[p] = ctrl;
        midiCustomControllerChannels[p] = e->QueryIntAttribute("chan", &chan) == TIXML_SUCCESS ? chan : -1;
    }
}
