// The twenty effect models of the plug-in's entry, one per row of the effect type table.
#include <utility>

#include "BrevoQZ.h"
#include "fx/FX.h"
#include "fx/ui/FXWidget.h"

namespace {
using namespace vlk::brevoqz_rack;

template <std::size_t I>
void registerFXModel() {
    constexpr fx::FXTypeRecord r = fx::fxTypeTable[I];
    *r.model = rack::createModel<fx::FX<r.type>, widgets::WithFaceplate<fx::ui::FXWidget<r.type>>>(r.slug);
}

template <std::size_t... I>
void registerEachFXModel(std::index_sequence<I...>) {
    (registerFXModel<I>(), ...);
}

struct RegisterFXModels {
    RegisterFXModels() { registerEachFXModel(std::make_index_sequence<fx::fxTypeTable.size()>{}); }
} registerFXModels;
}  // namespace
