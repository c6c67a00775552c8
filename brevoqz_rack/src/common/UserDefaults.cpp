#include "UserDefaults.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <tinyxml.h>

#include "BrevoStorage.h"
#include "XmlFile.h"

namespace vlk::plugininfra::defaults {

template <typename E, int N>
void Provider<E, N>::initMaps() {
    if (!keysToStrings.empty()) return;
    for (int i = 0; i < N; ++i) keysToStrings[static_cast<E>(i)] = keyToString(static_cast<E>(i));
    for (const auto& [key, name] : keysToStrings) stringsToKeys[name] = key;
}

template <typename E, int N>
void Provider<E, N>::readDefaultsFile(bool forceRead) {
    if (!forceRead && haveReadDefaultsFile) return;
    initMaps();
    values.clear();
    // Without a user folder the file is a bare name, found where the host resolves relative paths.
    if (!ghc::filesystem::exists(file)) return;

    TiXmlDocument doc;
    if (!Brevo::Storage::loadXmlFile(doc, file)) return;
    TiXmlNode* node = doc.FirstChild("defaults");
    TiXmlElement* defaults = node ? node->ToElement() : nullptr;
    if (!defaults) {
        haveReadDefaultsFile = true;
        return;
    }
    const char* version = defaults->Attribute("version");
    if (!version || std::string(version) != "1") {
        errorReporter("This version of " + productName +
                          " reads only version 1 defaults. Your user defaults version is " +
                          std::string(version ? version : "missing") + ". Defaults will be ignored!",
                      "File Version Error");
        return;
    }
    for (TiXmlElement* e = defaults->FirstChildElement("default"); e; e = e->NextSiblingElement("default")) {
        int type = 0;
        const char* key = e->Attribute("key");
        // Entries without a key name or a type mean nothing: skipped.
        if (!key || e->QueryIntAttribute("type", &type) != TIXML_SUCCESS) continue;
        UserDefaultValue v;
        v.keystring = key;
        if (type == UserDefaultValue::ud_pair) {
            const char* a = e->Attribute("firstvalue");
            const char* b = e->Attribute("secondvalue");
            if (!a || !b) continue;
            v.firstValue = std::atoi(a);
            v.secondValue = std::atoi(b);
        } else {
            const char* value = e->Attribute("value");
            if (!value) continue;
            v.value = value;
        }
        auto it = stringsToKeys.find(v.keystring);
        if (it == stringsToKeys.end()) continue;
        v.type = static_cast<typename UserDefaultValue::ValueType>(type);
        v.key = it->second;
        values[v.key] = v;
    }
    haveReadDefaultsFile = true;
}

template class Provider<Brevo::Storage::DefaultKey, Brevo::Storage::nKeys>;

}  // namespace vlk::plugininfra::defaults

namespace Brevo::Storage {

namespace {
// The key names the user defaults file uses, in key order.
const char* const kDefaultKeyNames[nKeys] = {"defaultZoom",
                                             "defaultSkin",
                                             "defaultSkinRootType",
                                             "menuLightness",
                                             "layoutGridResolution",
                                             "highPrecisionReadouts",
                                             "modWindowShowsValues",
                                             "infoWindowPopupOnIdle",
                                             "showGhostedLFOWaveReference",
                                             "showCPUUsage",
                                             "middleC",
                                             "userDataPath",
                                             "sliderMoveRateState",
                                             "showCursorWhileEditing",
                                             "touchMouseMode",
                                             "defaultPatchAuthor",
                                             "defaultPatchComment",
                                             "initialPatchName",
                                             "initialPatchCategory",
                                             "initialPatchCategoryType",
                                             "appendOriginalPatchBy",
                                             "overrideTuningOnPatchLoad",
                                             "overrideMappingOnPatchLoad",
                                             "overrideTempoOnPatchLoad",
                                             "rememberTabPositionsPerScene",
                                             "restoreMSEGSnapFromPatch",
                                             "activateExtraOutputs",
                                             "patchJogWraparound",
                                             "retainPatchSearchboxAfterLoad",
                                             "promptToLoadOverDirtyPatch",
                                             "tabKeyArmsModulators",
                                             "useKeyboardShortcutsPlugin",
                                             "useKeyboardShortcutsStandalone",
                                             "menuAndEditKeybindingsFollowKeyboardFocus",
                                             "useNarratorAnnouncements",
                                             "useNarratorAnnouncementsForPatchTypeahead",
                                             "expandModMenusWithSubmenus",
                                             "focusModEditorAfterAddModulationFrom",
                                             "showVirtualKeyboardPlugin",
                                             "showVirtualKeyboardStandalone",
                                             "virtualKeyboardLayout",
                                             "mpePitchBendRange",
                                             "pitchSmoothingMode",
                                             "useCh2Ch3ToPlayScenesIndividually",
                                             "menuBasedMIDILearnChannel",
                                             "MIDISoftTakeover",
                                             "smoothingMode",
                                             "monoPedalMode",
                                             "useODDMTS",
                                             "use3DWavetableView",
                                             "modListValueDisplay",
                                             "lastSCLPath",
                                             "lastKBMPath",
                                             "lastWavetablePath",
                                             "lastPatchPath",
                                             "promptToActivateShortcutsOnAccKeypress",
                                             "promptToActivateCategoryAndPatchOnKeypress",
                                             "tuningPolarGraphMode",
                                             "tuningOverlayLocation",
                                             "modlistOverlayLocation",
                                             "msegOverlayLocation",
                                             "formulaOverlayLocation",
                                             "wsAnalysisOverlayLocation",
                                             "filterAnalysisOverlayLocation",
                                             "oscilloscopeOverlayLocation",
                                             "tuningOverlayLocationTearOut",
                                             "modlistOverlayLocationTearOut",
                                             "msegOverlayLocationTearOut",
                                             "formulaOverlayLocationTearOut",
                                             "wsAnalysisOverlayLocationTearOut",
                                             "filterAnalysisOverlayLocationTearOut",
                                             "oscilloscopeOverlayLocationTearOut",
                                             "tuningOverlaySizeTearOut",
                                             "modlistOverlaySizeTearOut",
                                             "msegOverlaySizeTearOut",
                                             "formulaOverlaySizeTearOut",
                                             "wsAnalysisOverlaySizeTearOut",
                                             "filterAnalysisOverlaySizeTearOut",
                                             "oscilloscopeOverlaySizeTearOut",
                                             "tuningOverlayTearOutAlwaysOnTop",
                                             "modlistOverlayTearOutAlwaysOnTop",
                                             "msegOverlayTearOutAlwaysOnTop",
                                             "formulaOverlayTearOutAlwaysOnTop",
                                             "wsAnalysisOverlayTearOutAlwaysOnTop",
                                             "filterAnalysisOverlayTearOutAlwaysOnTop",
                                             "oscilloscopeOverlayTearOutAlwaysOnTop",
                                             "tuningOverlayTearOutAlwaysOnTop_Plugin",
                                             "modlistOverlayTearOutAlwaysOnTop_Plugin",
                                             "msegOverlayTearOutAlwaysOnTop_Plugin",
                                             "formulaOverlayTearOutAlwaysOnTop_Plugin",
                                             "wsAnalysisOverlayTearOutAlwaysOnTop_Plugin",
                                             "filterAnalysisOverlayTearOutAlwaysOnTop_Plugin",
                                             "oscilloscopeOverlayTearOutAlwaysOnTop_Plugin",
                                             "fxAssumeFixedBlock",
                                             "fxUnitDefaultZoom",
                                             "ignoreMidiProgramChange",
                                             "dontShowAudioErrorsAgain",
                                             "startOSCIn",
                                             "startOSCOut",
                                             "openSoundControlPortIn",
                                             "openSoundControlPortOut",
                                             "openSoundControlIPAddrOut"};
}  // namespace

std::string defaultKeyToString(DefaultKey k) {
    int i = static_cast<int>(k);
    return i >= 0 && i < nKeys ? kDefaultKeyNames[i] : std::string();
}

int getUserDefaultValue(BrevoStorage* storage, const DefaultKey& key, int valueIfMissing, bool) {
    if (!storage || !storage->userDefaultsProvider) return valueIfMissing;
    const auto& values = storage->userDefaultsProvider->values;
    auto it = values.find(key);
    if (it == values.end() || it->second.type != UserDefaultsProvider::UserDefaultValue::ud_int)
        return valueIfMissing;
    // A value that does not start with a number, or does not fit an int, falls back.
    const char* text = it->second.value.c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || v < INT_MIN || v > INT_MAX) return valueIfMissing;
    return static_cast<int>(v);
}

std::string getUserDefaultValue(BrevoStorage* storage, const DefaultKey& key,
                                const std::string& valueIfMissing, bool) {
    if (!storage || !storage->userDefaultsProvider) return valueIfMissing;
    const auto& values = storage->userDefaultsProvider->values;
    auto it = values.find(key);
    if (it == values.end() || it->second.type != UserDefaultsProvider::UserDefaultValue::ud_string)
        return valueIfMissing;
    return it->second.value;
}

}  // namespace Brevo::Storage
