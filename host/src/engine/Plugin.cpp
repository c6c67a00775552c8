#include "rack/plugin/Plugin.hpp"

#include "rack/plugin/Model.hpp"

namespace rack::plugin {

void Plugin::addModel(Model* model) {
    if (!model || getModel(model->slug)) return;
    model->plugin = this;
    models.push_back(model);
}

Model* Plugin::getModel(const std::string& modelSlug) const {
    for (Model* m : models) {
        if (m->slug == modelSlug) return m;
    }
    return nullptr;
}

std::string Model::getFullName() const {
    std::string s = plugin ? plugin->getBrand() + " " : "";
    return s + (name.empty() ? slug : name);
}

}  // namespace rack::plugin
