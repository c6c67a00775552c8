#pragma once
// The VCO models, one per row of the oscillator type table, named as the registry lists them.
#include "panel/ModelRow.h"
#include "vco/VCO.h"
#include "vco/ui/VCOWidget.h"

namespace vlk::brevoqz_rack {

namespace vco {
/** The model row of one oscillator type's module; its slug is the type table's. */
template <int type>
inline constexpr ModelRow modelRowOf = modelRow<VCO<type>, ui::VCOWidget<type>>(vcoRecordOf(type).slug);
}  // namespace vco

inline constexpr const ModelRow& modelVCOClassic = vco::modelRowOf<ot_classic>;
inline constexpr const ModelRow& modelVCOModern = vco::modelRowOf<ot_modern>;
inline constexpr const ModelRow& modelVCOWavetable = vco::modelRowOf<ot_wavetable>;
inline constexpr const ModelRow& modelVCOWindow = vco::modelRowOf<ot_window>;
inline constexpr const ModelRow& modelVCOSine = vco::modelRowOf<ot_sine>;
inline constexpr const ModelRow& modelVCOFM2 = vco::modelRowOf<ot_FM2>;
inline constexpr const ModelRow& modelVCOFM3 = vco::modelRowOf<ot_FM3>;
inline constexpr const ModelRow& modelVCOSHNoise = vco::modelRowOf<ot_shnoise>;
inline constexpr const ModelRow& modelVCOAlias = vco::modelRowOf<ot_alias>;
inline constexpr const ModelRow& modelVCOString = vco::modelRowOf<ot_string>;
inline constexpr const ModelRow& modelVCOKorrel = vco::modelRowOf<ot_korrel>;

}  // namespace vlk::brevoqz_rack
