#pragma once
// The engine's central record, one per module that runs engine code: sample-rate values and lookup
// tables, tuning, wavetables and their lists, data and user paths, user defaults, the configuration
// snapshot, effect presets, a random source, the String oscillator's delay-line pool and error
// reporting. Nothing here runs per sample; oscillators, effects and modulators read its tables.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include <tinyxml.h>

#include "Filesystem.h"
#include "FormulaModulationHelper.h"
#include "FxUserPreset.h"
#include "basic_blocks/dsp/MinimalStandardRandom.h"
#include "Tunings.h"
#include "UserDefaults.h"
#include "Wavetable.h"
#include "basic_blocks/SSESincDelayLine.h"
#include "filters/utilities/SincTable.h"

class BrevoPatch;
struct OscillatorStorage;

struct BrevoStorageConfig {
    std::string dataPath;
    bool createUserDirectories{true};
    std::vector<ghc::filesystem::path> extraContentPaths;
    std::vector<ghc::filesystem::path> extraUserWavetablePaths;
    bool scanWavetablesAndPatches{true};
    /** Seed of the storage's random source; the system clock when empty (tests set it). */
    std::optional<uint32_t> randomSeed;
};

/** One entry of the wavetable or patch list. */
struct Patch {
    std::string name;
    ghc::filesystem::path path;
    int64_t last_modified{0};
    int category{0};
    int order{0};
    bool is_favorite{false};
};

/** One folder of the wavetable or patch list. */
struct PatchCategory {
    std::string name;
    int order{0};
    std::vector<PatchCategory> children;
    bool is_root{false};
    bool is_factory{false};
    int internal_id{0};
    int patch_count{0};
    int patch_count_with_children{0};
};

namespace Brevo::PatchStorage {
class PatchDB {
  public:
    explicit PatchDB(BrevoStorage* storage) : storage(storage) {}
    std::vector<std::string> readUserFavorites() { return {}; }
    BrevoStorage* storage;
    void* worker{nullptr};
};
}  // namespace Brevo::PatchStorage

namespace Brevo::Storage {
/** Two scenes x two channels of one-block buffers that the audio-input effect binds to. */
class ScenesOutputData {
  public:
    ScenesOutputData();
    const std::shared_ptr<float>& getSceneData(int scene, int channel) const;

  private:
    std::shared_ptr<float> sceneData[2][2];
};

/** Lists kept by the modulator preset manager; nothing in this system fills them. */
class ModulatorPreset {
  public:
    struct Preset {
        std::string name;
        ghc::filesystem::path path;
    };
    struct Category {
        std::string name, path;
        std::vector<Preset> presets;
    };
    void forcePresetRescan() {
        haveScannedPresets = false;
        scannedPresets.clear();
    }
    std::vector<Category> scannedPresets;
    bool haveScannedPresets{false};
};
}  // namespace Brevo::Storage

namespace vlk::plugininfra::cpufeatures {
struct FPUStateGuard {
    FPUStateGuard() {}
    ~FPUStateGuard() {}
};
}  // namespace vlk::plugininfra::cpufeatures

/** A one-byte spin lock (exchange 1 until the old value was 0; release with a barrier and 0). */
class ByteSpinLock {
  public:
    void lock() {
        while (flag.exchange(1, std::memory_order_seq_cst) != 0) {
        }
    }
    void unlock() {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        flag.store(0, std::memory_order_seq_cst);
    }
    bool held() const { return flag.load() != 0; }

  private:
    std::atomic<uint8_t> flag{0};
};

class BrevoStorage {
  public:
    static constexpr int tableSize = 512;
    static constexpr int centsTableSize = 1001;
    static constexpr int delayLinePoolSize = 964;
    static constexpr int delayLineGrowth = 4;
    using DelayLine = vlk::basic_blocks::dsp::SSESincDelayLine<16384>;

    enum ErrorType : uint8_t { GENERAL_ERROR = 1 };
    enum OkCancel { OK, CANCEL };

    struct ErrorListener {
        virtual void onBrevoError(const std::string& message, const std::string& title,
                                  const ErrorType& type) = 0;
    };

    static const std::string skipPatchLoadDataPathSentinel;

    explicit BrevoStorage(const BrevoStorageConfig& config = BrevoStorageConfig());
    ~BrevoStorage();
    BrevoStorage(const BrevoStorage&) = delete;
    BrevoStorage& operator=(const BrevoStorage&) = delete;

    BrevoPatch& getPatch() const { return *patch; }
    // False while the patch is still being built (oscillators made during its construction ask).
    bool hasPatch() const { return patch != nullptr; }

    // Errors
    void reportError(const std::string& message, const std::string& title,
                     const ErrorType errorType = GENERAL_ERROR, bool reportToStdout = true);
    void createUserDirectory();

    // Sample rate and tables
    void setSamplerate(float sr);
    void init_tables();
    float note_to_pitch(float x) const;
    float note_to_pitch_inv(float x) const;
    float note_to_pitch_ignoring_tuning(float x) const;
    float note_to_pitch_inv_ignoring_tuning(float x) const;
    void note_to_omega_ignoring_tuning(float x, float& sinu, float& cosi, float unused = 0.f) const;
    float db_to_linear(float db) const;
    float lookup_waveshape(int type, float x) const;
    float lookup_waveshape_warp(int type, float x) const;
    float envelope_rate_linear(float x) const;
    float envelope_rate_linear_nowrap(float x) const;
    // Pitch ratio of a note offset from the tuning's centre note (60 under standard tuning): 1 at 0.
    float note_to_pitch_centred(float x) const {
        return note_to_pitch(x + tuningCentreNote()) * tuningPitchInv;
    }
    float note_to_pitch_inv_centred(float x) const {
        return note_to_pitch_inv(x + tuningCentreNote()) * tuningPitch;
    }
    float tuningCentreNote() const {
        return tuningIsStandard ? 60.f : static_cast<float>(currentMapping.tuning_constant_note);
    }

    // Tuning
    bool resetToCurrentScaleAndMapping();
    void retuneTo12TETScaleC261Mapping();

    // Configuration snapshot and MIDI defaults
    TiXmlElement* getSnapshotSection(const char* name);
    void load_midi_controllers();

    // Wavetables
    bool load_wt_wt(const std::string& filename, Wavetable* wt);
    bool load_wt_wav_portable(const std::string& filename, Wavetable* wt);
    void load_wt(const std::string& filename, Wavetable* wt, OscillatorStorage* osc);
    void load_wt(int id, Wavetable* wt, OscillatorStorage* osc);
    void perform_queued_wtloads();
    void refresh_wtlist();
    void refresh_wtlistAddDir(bool userDir, const std::string& subdir);
    void refresh_wtlistFrom(bool isUser, const std::vector<ghc::filesystem::path>& roots,
                            const std::string& subdir);
    void refreshPatchOrWTListAddDir(bool userDir, const std::vector<ghc::filesystem::path>& roots,
                                    const std::string& subdir,
                                    const std::function<bool(const std::string&)>& filter,
                                    std::vector<Patch>& items, std::vector<PatchCategory>& categories);
    void refresh_patchlist();
    void refreshPatchlistAddDir(bool userDir, const std::string& subdir);
    int getAdjacentWaveTable(int id, bool nextPrev) const;

    // Delay-line pool (borrowed by the String oscillator)
    DelayLine* acquireDelayLine();
    void releaseDelayLine(DelayLine* line);
    int delayLinesInPool() const { return delayLinePoolCount; }

    // Random source, seeded once per storage
    StorageRandom rng;
    std::uniform_int_distribution<int> rand_int_dist{0, 2147483647};
    std::uniform_real_distribution<float> rand_01{0.f, 1.f};
    std::uniform_int_distribution<uint32_t> rand_u32_dist{0, 0xFFFFFFFFu};
    uint32_t rand_u32() { return rand_u32_dist(rng); }
    // Uniform in [0, 1) after one step: (state - 1) / 2^31 in single precision, never 1.
    float random_unit() {
        const float u = static_cast<float>(rng() - 1u) * 4.6566128730773926e-10f;
        return u < 1.f ? u : 0.99999994f;
    }
    // Uniform in 0..2147483647 (may take two steps).
    int random_int() { return rand_int_dist(rng); }
    // The generator's current state, without a step.
    uint32_t random_state() const { return rng.state(); }

    float audioIn[2][16]{};
    // The input of the current block is written by the audio thread and read by every oscillator
    // set up on this storage, a panel's preview among them: both sides use one-word relaxed accesses.
    void publishAudioIn(int channel, const float* block) {
        for (int i = 0; i < 16; ++i)
            std::atomic_ref<float>(audioIn[channel][i]).store(block[i], std::memory_order_relaxed);
    }
    float audioInAt(int channel, int i) const {
        return std::atomic_ref<float>(const_cast<float&>(audioIn[channel][i]))
            .load(std::memory_order_relaxed);
    }
    // The same input at the base rate: one block of 8 samples, left and right.
    float audioInBaseRate[2][8]{};
    // The other scene's output at the oscillator rate, two channels of one block.
    float other_scene_audio[2][16]{};
    // Live Audio In oscillators built on this storage.
    std::atomic<int32_t> audio_input_clients{0};

    std::unique_ptr<vlk::filters::utilities::SincTable> sincTable;
    const float* sincTable12Narrow{nullptr};
    const float* sincTable12Wide{nullptr};
    const int16_t* sincTable8I16{nullptr};

    float sampleRate{0}, sampleRateInv{1};
    double sampleRateDouble{0}, sampleRateDoubleInv{1}, sampleRateOversampled{0}, sampleRateOversampledInv{1};

    float dbTable[tableSize]{};
    float envelopeLowpassTable[tableSize]{};
    float envelopeRateTable[tableSize]{};
    float logCurveTable[tableSize]{};
    float logCurveFallingTable[tableSize]{};
    float pitchTable[tableSize]{}, pitchInvTable[tableSize]{};
    float omegaSinTable[tableSize]{}, omegaCosTable[tableSize]{};
    float pitch12Table[tableSize]{}, pitchInv12Table[tableSize]{};
    float omegaSin12Table[tableSize]{}, omegaCos12Table[tableSize]{};
    float centsTable[centsTableSize]{}, centsInvTable[centsTableSize]{};
    float vuFalloff{0};

    std::unordered_set<ErrorListener*> errorListeners;
    ByteSpinLock errorQueueLock;
    std::list<std::tuple<std::string, std::string, ErrorType>> errorQueue;
    std::function<void(const std::string&, const std::string&, OkCancel, std::function<void(OkCancel)>)>
        okCancelProvider;

    std::string initialPatchName{"Init Saw"};
    std::string initialPatchCategory{"Templates"};
    std::string initialPatchCategoryType{"Factory"};

    std::unique_ptr<Brevo::PatchStorage::PatchDB> patchDB;
    std::unique_ptr<Brevo::Storage::UserDefaultsProvider> userDefaultsProvider;
    std::unique_ptr<Brevo::Formula::GlobalData> formulaGlobalData;

    float tempoSyncRatio{1.f};
    float tempoSyncRatioInv{0.f};
    // The clock's ratios are set on the audio thread and read by the panel's value texts: both
    // sides go through these one-word relaxed accesses (the audio code itself reads them plainly).
    void setTempoSyncRatios(float ratio, float ratioInv) {
        std::atomic_ref<float>(tempoSyncRatio).store(ratio, std::memory_order_relaxed);
        std::atomic_ref<float>(tempoSyncRatioInv).store(ratioInv, std::memory_order_relaxed);
    }
    float shownTempoSyncRatio() const {
        return std::atomic_ref<float>(const_cast<float&>(tempoSyncRatio)).load(std::memory_order_relaxed);
    }
    float shownTempoSyncRatioInv() const {
        return std::atomic_ref<float>(const_cast<float&>(tempoSyncRatioInv)).load(std::memory_order_relaxed);
    }
    double songPosition{0.0};

    int midiCustomControllers[8]{41, 42, 43, 44, 45, 46, 47, 48};
    int midiCustomControllerChannels[8]{-1, -1, -1, -1, -1, -1, -1, -1};

    std::vector<Patch> patchList;
    std::vector<PatchCategory> patchCategories;
    int firstContributedPatchCategory{0}, firstUserPatchCategory{0};
    std::vector<int> patchOrdering, patchCategoryOrdering;
    int midiProgramPatches[128][128];
    std::vector<Patch> wavetableList;
    std::vector<PatchCategory> wavetableCategories;
    int firstContributedWavetableCategory{0}, firstUserWavetableCategory{0};
    std::vector<int> wavetableOrdering, wavetableCategoryOrdering;
    // Guards the wavetable list between a rescan and the background loader (never the audio thread).
    mutable std::mutex wavetableListMutex;

    std::unique_ptr<Brevo::Storage::FxUserPreset> fxUserPresets;
    std::unique_ptr<Brevo::Storage::ModulatorPreset> modulatorPresets;

    ghc::filesystem::path dataPath, userDataPath, userDefaultsFolder, userPatchesPath, userMidiProgramsPath,
        userWavetablesPath, userExportedWavetablesPath, userFxPresetsPath, userMidiMappingsPath,
        userModulatorPresetsPath, userSkinsPath;
    std::vector<ghc::filesystem::path> extraContentPaths;
    std::vector<ghc::filesystem::path> extraUserWavetablePaths;
    std::string midiProgramsFolderName{"MIDI Programs"};
    std::atomic<bool> userDataPathIsDirectory{false};

    Wavetable windowWavetable;
    ByteSpinLock wavetableLock;

    Tunings::Tuning standardTuning;
    Tunings::Tuning currentTuning;
    Tunings::Scale currentScale;
    Tunings::KeyboardMapping currentMapping;
    Tunings::Scale savedScale;
    Tunings::KeyboardMapping savedMapping;
    // Consecutive: the tuning in force is twelve-tone; the scale and the mapping are the standard ones.
    bool tuningIsStandard{true};
    bool scaleIsStandard{true};
    bool mappingIsStandard{true};
    uint8_t tuningApplicationMode{1};
    float tuningPitch{32.f};
    float tuningPitchInv{0.03125f};

    int oscPortIn{53280};
    int oscPortOut{53281};
    std::string oscAddressOut{"127.0.0.1"};
    uint8_t monoPedalMode{0};

    TiXmlDocument snapshotDocument;
    Brevo::Storage::ScenesOutputData scenesOutputData;

  private:
    // The constructor's steps, in the order it takes them.
    void clearPatchTables();
    void resetMidiControllers();
    void locateUserFolders(const std::string& workingDataPath);
    void checkUserDataPath();
    void openUserDefaults();
    void nameUserSubfolders();
    void readConfigurationSnapshot();
    void loadWindowWavetable();
    void resetTuning();
    void initMSEGShapes();
    void readUserDefaultSettings();
    void scanPresets();
    void assignPath(const std::string& text, ghc::filesystem::path& target);

    void growDelayLinePool();
    bool loadWavetablePath(const std::string& filename, Wavetable* wt, OscillatorStorage* osc);
    bool buildWavetableLocked(Wavetable* wt, void* data, wt_header& header, bool appendSilence);
    void reportBuildFailure(const wt_header& header);

    // Lines are made with the 16-byte-aligned C allocation; the deleter matches it.
    struct DelayLineDeleter {
        void operator()(DelayLine* line) const;
    };

    std::unique_ptr<BrevoPatch> patch;
    std::unique_ptr<DelayLine, DelayLineDeleter> delayLinePool[delayLinePoolSize];
    int delayLinePoolCount{0};
};
