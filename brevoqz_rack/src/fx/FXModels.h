#pragma once
// The effect models, one per row of the effect type table, named as the registry lists them.
#include "panel/ModelRow.h"
#include "fx/FX.h"
#include "fx/ui/FXWidget.h"

namespace vlk::brevoqz_rack {

namespace fx {
/** The model row of one effect type's module; its slug is the type table's. */
template <int type>
inline constexpr ModelRow modelRowOf = modelRow<FX<type>, ui::FXWidget<type>>(FXConfig<type>::record.slug);
}  // namespace fx

inline constexpr const ModelRow& modelFXReverb = fx::modelRowOf<fxt_reverb>;
inline constexpr const ModelRow& modelFXPhaser = fx::modelRowOf<fxt_phaser>;
inline constexpr const ModelRow& modelFXRotarySpeaker = fx::modelRowOf<fxt_rotaryspeaker>;
inline constexpr const ModelRow& modelFXDistortion = fx::modelRowOf<fxt_distortion>;
inline constexpr const ModelRow& modelFXFrequencyShifter = fx::modelRowOf<fxt_freqshift>;
inline constexpr const ModelRow& modelFXChorus = fx::modelRowOf<fxt_chorus4>;
inline constexpr const ModelRow& modelFXVocoder = fx::modelRowOf<fxt_vocoder>;
inline constexpr const ModelRow& modelFXReverb2 = fx::modelRowOf<fxt_reverb2>;
inline constexpr const ModelRow& modelFXFlanger = fx::modelRowOf<fxt_flanger>;
inline constexpr const ModelRow& modelFXRingMod = fx::modelRowOf<fxt_ringmod>;
inline constexpr const ModelRow& modelFXDravik = fx::modelRowOf<fxt_dravik>;
inline constexpr const ModelRow& modelFXResonator = fx::modelRowOf<fxt_resonator>;
inline constexpr const ModelRow& modelFXKest = fx::modelRowOf<fxt_kest>;
inline constexpr const ModelRow& modelFXExciter = fx::modelRowOf<fxt_exciter>;
inline constexpr const ModelRow& modelFXEnsemble = fx::modelRowOf<fxt_ensemble>;
inline constexpr const ModelRow& modelFXPlurator = fx::modelRowOf<fxt_plurator>;
inline constexpr const ModelRow& modelFXSpringReverb = fx::modelRowOf<fxt_spring_reverb>;
inline constexpr const ModelRow& modelFXBramblor = fx::modelRowOf<fxt_bramblor>;
inline constexpr const ModelRow& modelFXTarrow = fx::modelRowOf<fxt_tarrow>;
inline constexpr const ModelRow& modelFXFogwen = fx::modelRowOf<fxt_fogwen>;

}  // namespace vlk::brevoqz_rack
