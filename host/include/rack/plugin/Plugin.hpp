#pragma once
#include <string>
#include <vector>

namespace rack::plugin {

struct Model;

/** A loaded plug-in: its identity, its folder and its models. */
struct Plugin {
    std::string slug;
    std::string name;
    std::string version;
    std::string brand;
    std::string author;
    /** The plug-in's folder: its library and res/ live here. */
    std::string path;
    /** Not owned: a plug-in's models live for as long as the loaded library. */
    std::vector<Model*> models;

    /** Adds a model; a second model with the same slug is refused. */
    void addModel(Model* model);
    Model* getModel(const std::string& modelSlug) const;
    std::string getBrand() const { return brand.empty() ? name : brand; }
};

}  // namespace rack::plugin

/** Every plug-in's entry: the host calls it once after loading the library. Exported from the
 * plug-in's library whatever visibility the library is built with; each plug-in's definition takes
 * the mark from here. */
extern "C" __attribute__((visibility("default"))) void init(rack::plugin::Plugin* plugin);
