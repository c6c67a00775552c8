#include "CorePlugin.hpp"

#include "AudioIn.hpp"
#include "AudioOut.hpp"
#include "CVSource.hpp"
#include "Clock.hpp"

namespace zazivi::runner {

namespace {

template <typename M>
struct CoreModel : rack::plugin::Model {
    CoreModel(const char* slugText, const char* nameText) {
        slug = slugText;
        name = nameText;
    }
    rack::engine::Module* createModule() override {
        auto* m = new M;
        m->model = this;
        return m;
    }
    rack::app::ModuleWidget* createModuleWidget(rack::engine::Module*) override { return nullptr; }
    void destroyModuleWidget(rack::app::ModuleWidget*) override {}
};

}  // namespace

CorePlugin::CorePlugin() {
    plugin_.slug = "Core";
    plugin_.name = "Core";
    plugin_.brand = "Core";
    models_.push_back(std::make_unique<CoreModel<AudioIn>>("AudioIn", "Audio In"));
    models_.push_back(std::make_unique<CoreModel<AudioOut>>("AudioOut", "Audio Out"));
    models_.push_back(std::make_unique<CoreModel<CVSource>>("CV", "CV"));
    models_.push_back(std::make_unique<CoreModel<Clock>>("Clock", "Clock"));
    for (auto& m : models_) plugin_.addModel(m.get());
}

CorePlugin::~CorePlugin() = default;

}  // namespace zazivi::runner
