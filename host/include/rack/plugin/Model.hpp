#pragma once
#include <memory>
#include <string>
#include <vector>

#include "rack/engine/Module.hpp"

namespace rack::app {
struct ModuleWidget;
}

namespace rack::plugin {

struct Plugin;

/** A kind of module: its slug and the factory of its instances and panels. */
struct Model {
    Plugin* plugin = nullptr;
    std::string slug;
    std::string name;
    std::string description;

    virtual ~Model() = default;
    /** A new module, 16-byte aligned; the caller owns it (delete through the base pointer). */
    virtual engine::Module* createModule() = 0;
    /** The panel for a module of this model, or a preview panel when module is null. */
    virtual app::ModuleWidget* createModuleWidget(engine::Module* module) = 0;
    /** Frees a panel made by createModuleWidget. */
    virtual void destroyModuleWidget(app::ModuleWidget* widget) = 0;
    std::string getFullName() const;
};

}  // namespace rack::plugin

namespace rack {

/** The model of a module class and its panel class; one per pair, made by createModel. */
template <class TModule, class TModuleWidget>
struct RegisteredModel : plugin::Model {
    static inline RegisteredModel* model = nullptr;

    engine::Module* createModule() override {
        // Module is alignas(16), so new uses the aligned allocation and frees it if the constructor
        // throws.
        engine::Module* m = new TModule;
        m->model = this;
        return m;
    }
    app::ModuleWidget* createModuleWidget(engine::Module* m) override {
        TModule* tm = m ? dynamic_cast<TModule*>(m) : nullptr;
        TModuleWidget* mw = new TModuleWidget(tm);
        mw->setModel(this);
        return mw;
    }
    void destroyModuleWidget(app::ModuleWidget* widget) override { delete widget; }
};

/** Creates the model of a module class and its panel class under a slug. */
template <class TModule, class TModuleWidget>
plugin::Model* createModel(std::string slug) {
    auto* m = new RegisteredModel<TModule, TModuleWidget>;
    m->slug = std::move(slug);
    RegisteredModel<TModule, TModuleWidget>::model = m;
    return m;
}

}  // namespace rack
