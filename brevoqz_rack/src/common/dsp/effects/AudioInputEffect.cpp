#include "AudioInputEffect.h"

#include <algorithm>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"

namespace {
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S audioInputSlots[] = {
    val(0, "Channel", 7, 1, 0.f), val(1, "Pan", 7, 1, 0.f), val(2, "Level", 33, 1, -96.f),
    val(3, "Channel", 7, 3, 0.f), val(4, "Pan", 7, 3, 0.f), val(5, "Level", 33, 3, 0.f),
    val(6, "Channel", 7, 5, 0.f), val(7, "Pan", 7, 5, 0.f), val(8, "Level", 33, 5, -96.f),
    val(9, "Width", 5, 7, 1.f),   val(10, "Mix", 1, 7, 1.f)};
constexpr S audioInputSendSlots[] = {val(0, "Channel", 7, 1, 0.f),  val(1, "Pan", 7, 1, 0.f),
                                     val(2, "Level", 33, 1, -96.f), val(3, "Channel", 7, 3, 0.f),
                                     val(4, "Pan", 7, 3, 0.f),      val(5, "Level", 33, 3, 0.f),
                                     val(9, "Width", 5, 7, 1.f),    val(10, "Mix", 1, 7, 1.f)};
}  // namespace

AudioInputEffect::AudioInputEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values,
                      scene_source(fxdata->fxslot) >= 0 ? slot_spec::layoutOf(audioInputSlots)
                                                        : slot_spec::layoutOf(audioInputSendSlots)),
      source_scene(scene_source(fxdata->fxslot)) {}

int AudioInputEffect::scene_source(int fxslot) {
    if (fxslot & 0xF4) return -1;  // sends and global slots
    return (fxslot & 2) ? 0 : 1;   // scene B inserts hear scene A, scene A inserts scene B
}

void AudioInputEffect::init() {
    if (source_scene >= 0) {
        scene_left = storage->scenesOutputData.getSceneData(source_scene, 0);
        scene_right = storage->scenesOutputData.getSceneData(source_scene, 1);
    }
    width_ramp.setInstant(*param_float[Width]);
    mix_ramp.setInstant(*param_float[Mix]);
    for (Source* s : {&effect_input, &audio_input, &scene_input})
        for (SourceGain& g : s->gain) g.first_run = true;
}

const char* AudioInputEffect::group_label(int id) {
    if (source_scene < 0) {
        static const char* const labels[] = {"Audio Input", "Effect Input", "Output"};
        return id >= 0 && id < 3 ? labels[id] : nullptr;
    }
    static const char* const labels[] = {"Audio Input", "Effect Input", nullptr, "Output"};
    if (id == 2) return source_scene == 1 ? "Scene B Input" : "Scene A Input";
    return id >= 0 && id < 4 ? labels[id] : nullptr;
}

int AudioInputEffect::group_label_ypos(int id) {
    if (source_scene < 0) {
        static const int rows[] = {1, 9, 25};
        return id >= 0 && id < 3 ? rows[id] : 0;
    }
    static const int rows[] = {1, 9, 17, 25};
    return id >= 0 && id < 4 ? rows[id] : 0;
}

void AudioInputEffect::Source::apply(BrevoStorage* storage, float* left, float* right, float c, float p,
                                     float d) {
    gain[0].set(c < 0.f ? 1.f : 1.f - c);
    gain[1].set(c < 0.f ? 1.f + c : 1.f);
    const float a = p < 0.f ? 1.f : 1.f - p;
    const float b = p < 0.f ? 1.f + p : 1.f;
    gain[2].set(a);
    gain[3].set(b);
    gain[4].set(1.f - a);
    gain[5].set(1.f - b);
    gain[6].set(storage->db_to_linear(d));
    for (int k = 0; k < block_size; ++k) {
        const float L = left[k] * gain[0].ramp.ramp[k];
        const float R = right[k] * gain[1].ramp.ramp[k];
        const float l = L * gain[2].ramp.ramp[k] + R * gain[5].ramp.ramp[k];
        const float r = R * gain[3].ramp.ramp[k] + L * gain[4].ramp.ramp[k];
        left[k] = l * gain[6].ramp.ramp[k];
        right[k] = r * gain[6].ramp.ramp[k];
    }
}

void AudioInputEffect::process(float* dataL, float* dataR) {
    float effectL[block_size], effectR[block_size], audioL[block_size], audioR[block_size];
    std::copy(dataL, dataL + block_size, effectL);
    std::copy(dataR, dataR + block_size, effectR);
    effect_input.apply(storage, effectL, effectR, *param_float[EffectChannel], *param_float[EffectPan],
                       *param_float[EffectLevel]);

    std::copy(storage->audioInBaseRate[0], storage->audioInBaseRate[0] + block_size, audioL);
    std::copy(storage->audioInBaseRate[1], storage->audioInBaseRate[1] + block_size, audioR);
    audio_input.apply(storage, audioL, audioR, *param_float[AudioChannel], *param_float[AudioPan],
                      *param_float[AudioLevel]);

    if (source_scene >= 0 && scene_left && scene_right) {
        float sceneL[block_size], sceneR[block_size];
        std::copy(scene_left.get(), scene_left.get() + block_size, sceneL);
        std::copy(scene_right.get(), scene_right.get() + block_size, sceneR);
        scene_input.apply(storage, sceneL, sceneR, *param_float[SceneChannel], *param_float[ScenePan],
                          *param_float[SceneLevel]);
        for (int k = 0; k < block_size; ++k) {
            effectL[k] += sceneL[k];
            effectR[k] += sceneR[k];
        }
    }

    width_ramp.setTargetSmoothed(*param_float[Width]);
    float wetL[block_size], wetR[block_size];
    for (int k = 0; k < block_size; ++k) {
        const float l = audioL[k] + effectL[k];
        const float r = audioR[k] + effectR[k];
        const float side = (l - r) * 0.5f * width_ramp.ramp[k];
        const float mid = (l + r) * 0.5f;
        wetL[k] = mid + side;
        wetR[k] = mid - side;
    }
    mix_ramp.setTargetSmoothed(*param_float[Mix]);
    mix_ramp.crossfadeStereo(dataL, dataR, wetL, wetR);
}
