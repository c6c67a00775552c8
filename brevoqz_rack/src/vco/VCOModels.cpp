// The VCO models of the plug-in's entry, one per row of the oscillator type table.
#include <utility>

#include "BrevoQZ.h"
#include "vco/VCO.h"
#include "vco/ui/VCOWidget.h"

namespace {
using namespace vlk::brevoqz_rack;

template <std::size_t I>
void registerVCOModel() {
    constexpr vco::VCOTypeRecord r = vco::vcoTypeTable[I];
    *r.model =
        rack::createModel<vco::VCO<r.type>, widgets::WithFaceplate<vco::ui::VCOWidget<r.type>>>(r.slug);
}

template <std::size_t... I>
void registerEachVCOModel(std::index_sequence<I...>) {
    (registerVCOModel<I>(), ...);
}

struct RegisterVCOModels {
    RegisterVCOModels() { registerEachVCOModel(std::make_index_sequence<vco::vcoTypeTable.size()>{}); }
} registerVCOModels;
}  // namespace
