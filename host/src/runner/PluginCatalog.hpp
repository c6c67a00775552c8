#pragma once
// Every plug-in the host knows: its own "Core" and the plug-ins it loaded from a folder (a folder
// per plug-in, named after its slug, holding plugin.so and res/). A plug-in that fails to load is
// reported and skipped; the others still load.
#include "core/CorePlugin.hpp"
#include "NativeModule.hpp"

#include <rack/plugin/Model.hpp>
#include <rack/plugin/Plugin.hpp>

#include <memory>
#include <string>
#include <vector>

namespace zazivi::runner {

class PluginCatalog {
  public:
    PluginCatalog();
    ~PluginCatalog();
    PluginCatalog(const PluginCatalog&) = delete;
    PluginCatalog& operator=(const PluginCatalog&) = delete;

    // Loads every plug-in folder under `folder`; each failure is one message in `problems`.
    // Returns false when the folder itself cannot be read.
    bool loadFolder(const std::string& folder, std::vector<std::string>& problems);
    // Loads one plug-in folder; its slug is the folder's name.
    bool loadPlugin(const std::string& pluginFolder, std::string& error);

    std::vector<rack::plugin::Plugin*> plugins() const;
    rack::plugin::Plugin* findPlugin(const std::string& slug) const;
    rack::plugin::Model* findModel(const std::string& pluginSlug, const std::string& modelSlug) const;
    // Why findModel found nothing: the plug-in or the model is unknown, with the name nearest to the
    // one given when one is near enough to be a misspelling of it.
    std::string unknownModelReason(const std::string& pluginSlug, const std::string& modelSlug) const;
    // "Plugin/Model" of every model whose slug is `name`, or else ends in it ("Sine" for
    // "BrevoQZOSCSine"), case aside: a model asked for without its plug-in or by its last word.
    std::vector<std::string> modelsNamed(const std::string& name) const;
    // "Plugin/Model" or "Plugin" (every model of the plug-in); false with a message when unknown.
    bool select(const std::string& pattern, std::vector<rack::plugin::Model*>& out, std::string& error) const;
    // The SDK version a loaded plug-in reports (0 for Core or when it exports none).
    uint32_t sdkVersion(const std::string& slug) const;

  private:
    struct Loaded;
    CorePlugin core_;
    std::vector<std::unique_ptr<Loaded>> loaded_;
};

}  // namespace zazivi::runner
