#pragma once
// How the host makes a module instance: the module and its panel live and die together in one
// record, the panel first to go since it looks at the module.
#include <memory>

#include "rack/plugin/Model.hpp"

namespace DevaZazivi {

struct VCVModuleRecord {
    rack::plugin::Model* model = nullptr;
    std::unique_ptr<rack::engine::Module> module;
    rack::app::ModuleWidget* panel = nullptr;

    VCVModuleRecord() = default;
    VCVModuleRecord(const VCVModuleRecord&) = delete;
    VCVModuleRecord& operator=(const VCVModuleRecord&) = delete;
    ~VCVModuleRecord() {
        if (panel && model) model->destroyModuleWidget(panel);
        panel = nullptr;
    }
};

/** Creates a module of the model and, when withPanel, its panel. A constructor that throws leaves
 * nothing behind: the exception reaches the caller with everything freed. */
std::unique_ptr<VCVModuleRecord> create_vcv_module(rack::plugin::Model* model, bool withPanel = true);

/** The same, for a module and panel class known at compile time. */
template <class TModule, class TModuleWidget>
std::unique_ptr<VCVModuleRecord> create_vcv_module(rack::plugin::Model* model, bool withPanel = true) {
    (void)sizeof(TModule);
    (void)sizeof(TModuleWidget);
    return create_vcv_module(model, withPanel);
}

}  // namespace DevaZazivi
