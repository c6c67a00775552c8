#include "PanelCatalog.hpp"

#include <rack/plugin/Plugin.hpp>

#include <cstdlib>

namespace zazivi::panels {

runner::PluginCatalog& panelCatalog() {
    static runner::PluginCatalog* catalog = [] {
        auto* c = new runner::PluginCatalog;
        std::vector<std::string> problems;
        const char* dir = std::getenv("ZAZIVI_PLUGIN_DIR");
        c->loadFolder(dir ? dir : "", problems);
        return c;
    }();
    return *catalog;
}

rack::plugin::Model* panelModel(const std::string& name) {
    const size_t slash = name.find('/');
    if (slash == std::string::npos) return nullptr;
    return panelCatalog().findModel(name.substr(0, slash), name.substr(slash + 1));
}

std::vector<rack::plugin::Model*> allModels() {
    std::vector<rack::plugin::Model*> models;
    for (rack::plugin::Plugin* plugin : panelCatalog().plugins())
        for (rack::plugin::Model* model : plugin->models) models.push_back(model);
    return models;
}

}  // namespace zazivi::panels
