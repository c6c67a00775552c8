#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "FilterSelectorMapper.h"
#include "FormulaModulatorStorage.h"
#include "MSEGStorage.h"
#include "PatchStorageTypes.h"
#include "WaveShaperSelectorMapper.h"

class BrevoStorage;

constexpr int n_global_params = 219;  // copied by copy_globaldata: identifiers 0..218
constexpr int n_scene_params = 273;
constexpr int n_total_params = 766;
constexpr int n_value_block = 765;  // both scenes, then the first 219 globals
constexpr int value_block_global_offset = 2 * n_scene_params;

// Address prefixes of the effect slots ("fx/a/1" ...), index = slot position.
extern const char* const fxslot_shortoscname[n_fx_slots];

// A per-block change applied to a copied value by copy_globaldata and copy_scenedata.
struct PatchValueOffset {
    int32_t index{0};
    double value{0.0};
    uint8_t mode{2};  // 0 integer, 1 boolean, 2 float
    int32_t minimum{0};
    int32_t maximum{1};
};

// Every engine parameter of one engine storage, registered in one fixed order: identifiers 0..218
// global (send returns, globals, 16 effect slots), 219..491 scene A, 492..764 scene B, 765 character.
class BrevoPatch {
  public:
    explicit BrevoPatch(BrevoStorage* storage);
    ~BrevoPatch();
    BrevoPatch(const BrevoPatch&) = delete;
    BrevoPatch& operator=(const BrevoPatch&) = delete;

    void init_default_values();
    void copy_scenedata(pdata* out, int scene);
    void copy_globaldata(pdata* out);
    void update_controls(bool init, void* init_slot = nullptr, bool from_streaming = false);

    // The character is set by the audio thread each block and read by every oscillator set up on
    // this storage, including a panel's preview oscillators, so it is only ever touched atomically.
    int characterValue() const {
        return std::atomic_ref<int>(const_cast<int&>(character.value.i)).load(std::memory_order_relaxed);
    }
    void setCharacterValue(int v) {
        std::atomic_ref<int>(character.value.i).store(v, std::memory_order_relaxed);
    }

    BrevoSceneStorage scenes[n_scenes];
    FxStorage fx_slots[n_fx_slots];
    int scene_first_id[n_scenes]{};
    int scene_param_count{0};
    Parameter scene_active, scenemode, splitkey, volume, polylimit, fx_bypass, fx_disable, character;
    StepSequencerStorage step_sequences[n_scenes][n_lfos];
    MSEGStorage mseg_shapes[n_scenes][n_lfos];
    FormulaModulatorStorage formulas[n_scenes][n_lfos];
    DAWExtraStateStorage dawExtraState;
    std::vector<Parameter*> parameter_list;
    pdata value_block[n_value_block]{};
    BrevoStorage* storage;
    std::atomic<bool> dirty{false};
    int stream_revision{0};
    int current_stream_revision{0};
    // The comb delay as computed (tuned to the cutoff); false shortens it by 6 samples.
    bool correctlyTunedCombFilter{true};
    FilterSelectorMapper filter_mapper;
    WaveShaperSelectorMapper waveshaper_mapper;
    struct PendingOffsets {
        int count{0};
        PatchValueOffset entries[256];
    } pending_offsets;

  private:
    void registerGlobals(ParameterIDCounter& ids);
    void registerScene(ParameterIDCounter& ids, int sc);
    void attachDynamicHooks();
    void applyOffsets(pdata* out, int firstId, int count) const;
};
