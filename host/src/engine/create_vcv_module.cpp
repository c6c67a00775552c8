#include "DevaZazivi/create_vcv_module.hpp"

namespace DevaZazivi {

std::unique_ptr<VCVModuleRecord> create_vcv_module(rack::plugin::Model* model, bool withPanel) {
    auto record = std::make_unique<VCVModuleRecord>();
    record->model = model;
    record->module.reset(model->createModule());
    if (withPanel) record->panel = model->createModuleWidget(record->module.get());
    return record;
}

}  // namespace DevaZazivi
