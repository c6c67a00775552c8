#pragma once
// User defaults: named preferences read (never written) from "BrevoQZUserDefaults.xml" in the user
// data folder. The provider is generic over its key enumeration; the engine's keys follow.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Filesystem.h"

class BrevoStorage;

namespace vlk::plugininfra::defaults {

template <typename E, int N>
class Provider {
  public:
    struct UserDefaultValue {
        enum ValueType : uint8_t { ud_string = 1, ud_int = 2, ud_pair = 3 } type{ud_string};
        std::string keystring;
        E key{};
        std::string value;
        int firstValue{0};
        int secondValue{0};
    };

    Provider(const ghc::filesystem::path& folder, const std::string& productName,
             std::function<std::string(E)> keyToString,
             std::function<void(const std::string&, const std::string&)> errorReporter)
        : keyToString(std::move(keyToString)),
          errorReporter(std::move(errorReporter)),
          folder(folder),
          file(folder / ghc::filesystem::path(productName + "UserDefaults.xml")),
          productName(productName) {}

    void initMaps();
    /** Reads the file into the values (once, unless forced). */
    void readDefaultsFile(bool forceRead);

    std::function<std::string(E)> keyToString;
    std::function<void(const std::string&, const std::string&)> errorReporter;
    ghc::filesystem::path folder;
    ghc::filesystem::path file;
    std::string productName;
    std::map<E, UserDefaultValue> values;
    bool haveReadDefaultsFile{false};
    std::map<E, std::string> keysToStrings;
    std::map<std::string, E> stringsToKeys;
};

}  // namespace vlk::plugininfra::defaults

namespace Brevo::Storage {

enum DefaultKey : uint8_t {
    defaultZoom = 0,
    defaultSkin,
    defaultSkinRootType,
    menuLightness,
    layoutGridResolution,
    highPrecisionReadouts,
    modWindowShowsValues,
    infoWindowPopupOnIdle,
    showGhostedLFOWaveReference,
    showCPUUsage,
    middleC,
    userDataPath,
    sliderMoveRateState,
    showCursorWhileEditing,
    touchMouseMode,
    defaultPatchAuthor,
    defaultPatchComment,
    initialPatchName,
    initialPatchCategory,
    initialPatchCategoryType,
    appendOriginalPatchBy,
    overrideTuningOnPatchLoad,
    overrideMappingOnPatchLoad,
    overrideTempoOnPatchLoad,
    rememberTabPositionsPerScene,
    restoreMSEGSnapFromPatch,
    activateExtraOutputs,
    patchJogWraparound,
    retainPatchSearchboxAfterLoad,
    promptToLoadOverDirtyPatch,
    tabKeyArmsModulators,
    useKeyboardShortcutsPlugin,
    useKeyboardShortcutsStandalone,
    menuAndEditKeybindingsFollowKeyboardFocus,
    useNarratorAnnouncements,
    useNarratorAnnouncementsForPatchTypeahead,
    expandModMenusWithSubmenus,
    focusModEditorAfterAddModulationFrom,
    showVirtualKeyboardPlugin,
    showVirtualKeyboardStandalone,
    virtualKeyboardLayout,
    mpePitchBendRange,
    pitchSmoothingMode,
    useCh2Ch3ToPlayScenesIndividually,
    menuBasedMIDILearnChannel,
    MIDISoftTakeover,
    smoothingMode,
    monoPedalMode,
    useODDMTS,
    use3DWavetableView,
    modListValueDisplay,
    lastSCLPath,
    lastKBMPath,
    lastWavetablePath,
    lastPatchPath,
    promptToActivateShortcutsOnAccKeypress,
    promptToActivateCategoryAndPatchOnKeypress,
    tuningPolarGraphMode,
    tuningOverlayLocation,
    modlistOverlayLocation,
    msegOverlayLocation,
    formulaOverlayLocation,
    wsAnalysisOverlayLocation,
    filterAnalysisOverlayLocation,
    oscilloscopeOverlayLocation,
    tuningOverlayLocationTearOut,
    modlistOverlayLocationTearOut,
    msegOverlayLocationTearOut,
    formulaOverlayLocationTearOut,
    wsAnalysisOverlayLocationTearOut,
    filterAnalysisOverlayLocationTearOut,
    oscilloscopeOverlayLocationTearOut,
    tuningOverlaySizeTearOut,
    modlistOverlaySizeTearOut,
    msegOverlaySizeTearOut,
    formulaOverlaySizeTearOut,
    wsAnalysisOverlaySizeTearOut,
    filterAnalysisOverlaySizeTearOut,
    oscilloscopeOverlaySizeTearOut,
    tuningOverlayTearOutAlwaysOnTop,
    modlistOverlayTearOutAlwaysOnTop,
    msegOverlayTearOutAlwaysOnTop,
    formulaOverlayTearOutAlwaysOnTop,
    wsAnalysisOverlayTearOutAlwaysOnTop,
    filterAnalysisOverlayTearOutAlwaysOnTop,
    oscilloscopeOverlayTearOutAlwaysOnTop,
    tuningOverlayTearOutAlwaysOnTop_Plugin,
    modlistOverlayTearOutAlwaysOnTop_Plugin,
    msegOverlayTearOutAlwaysOnTop_Plugin,
    formulaOverlayTearOutAlwaysOnTop_Plugin,
    wsAnalysisOverlayTearOutAlwaysOnTop_Plugin,
    filterAnalysisOverlayTearOutAlwaysOnTop_Plugin,
    oscilloscopeOverlayTearOutAlwaysOnTop_Plugin,
    fxAssumeFixedBlock,
    fxUnitDefaultZoom,
    ignoreMidiProgramChange,
    dontShowAudioErrorsAgain,
    startOSCIn,
    startOSCOut,
    openSoundControlPortIn,
    openSoundControlPortOut,
    openSoundControlIPAddrOut,
    nKeys
};
static_assert(nKeys == 102, "the key numbers are stored data");

using UserDefaultsProvider = vlk::plugininfra::defaults::Provider<DefaultKey, nKeys>;

std::string defaultKeyToString(DefaultKey k);

int getUserDefaultValue(BrevoStorage* storage, const DefaultKey& key, int valueIfMissing,
                        bool potentialReadFile = true);
std::string getUserDefaultValue(BrevoStorage* storage, const DefaultKey& key,
                                const std::string& valueIfMissing, bool potentialReadFile = true);

}  // namespace Brevo::Storage
