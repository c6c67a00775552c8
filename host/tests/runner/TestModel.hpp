#pragma once
// A model of a module class written inside a test, under a plug-in record of the test's own.
#include <rack/plugin/Model.hpp>
#include <rack/plugin/Plugin.hpp>

namespace zazivi::runner::testing {

template <typename M>
struct TestModel : rack::plugin::Model {
    TestModel(rack::plugin::Plugin& owner, const char* slugText) {
        slug = slugText;
        owner.addModel(this);
    }
    rack::engine::Module* createModule() override {
        auto* m = new M;
        m->model = this;
        return m;
    }
    rack::app::ModuleWidget* createModuleWidget(rack::engine::Module*) override { return nullptr; }
    void destroyModuleWidget(rack::app::ModuleWidget*) override {}
};

}  // namespace zazivi::runner::testing
