#pragma once
// One row of the plug-in's model registry: a slug and the module and panel classes its model makes.
#include <string>

#include <rack.hpp>

#include "panel/QZModuleWidget.h"

namespace vlk::brevoqz_rack {

/** A model the plug-in offers. The row is a constant; init makes the model from it. */
struct ModelRow {
    const char* slug;
    /** A new model for the slug whose factories create the row's module and its panel. */
    rack::plugin::Model* (*create)(std::string slug);
    /** The model create made last (the one handed to the host), null before. */
    rack::plugin::Model* (*made)();

    rack::plugin::Model* model() const { return made(); }
};

namespace detail {
template <class TModule, class TPanel>
rack::plugin::Model* madeModel() {
    return rack::RegisteredModel<TModule, widgets::WithFaceplate<TPanel>>::model;
}
}  // namespace detail

/** The row of a module class and its panel class (wrapped in its faceplate) under a slug. */
template <class TModule, class TPanel>
constexpr ModelRow modelRow(const char* slug) {
    return {slug, &rack::createModel<TModule, widgets::WithFaceplate<TPanel>>,
            &detail::madeModel<TModule, TPanel>};
}

}  // namespace vlk::brevoqz_rack
