#include "zazivi/testing/RackFixture.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace zazivi::testing {

RackFixture::RackFixture(float sampleRate) : harness_(sampleRate) {}

RackFixture::~RackFixture() {
    // The handles only point into the harness, which frees the modules.
    modules_.clear();
}

ModuleFixture& RackFixture::add(rack::plugin::Model* model) {
    return add(model, harness_.nextFreeSlot());
}

ModuleFixture& RackFixture::add(rack::plugin::Model* model, int slot) {
    rack::engine::Module& module = harness_.add(harness_.create(*model));
    EXPECT_TRUE(harness_.place(module, slot)) << "slot " << slot << " is taken";
    modules_.push_back(std::unique_ptr<ModuleFixture>(new ModuleFixture(model, harness_, module)));
    return *modules_.back();
}

void RackFixture::move(ModuleFixture& module, int slot) {
    EXPECT_TRUE(harness_.place(module.module(), slot)) << "slot " << slot << " is taken";
}

int RackFixture::slotOf(ModuleFixture& module) {
    return harness_.slotOf(module.module());
}

void RackFixture::remove(ModuleFixture& module) {
    auto it =
        std::find_if(modules_.begin(), modules_.end(), [&](const auto& m) { return m.get() == &module; });
    ASSERT_NE(it, modules_.end()) << "not a module of this rack";
    harness_.remove(module.module());
    modules_.erase(it);
}

rack::engine::Cable* RackFixture::connect(ModuleFixture& from, int outputId, ModuleFixture& to, int inputId) {
    rack::engine::Cable* cable = harness_.connect(from.module(), outputId, to.module(), inputId);
    EXPECT_NE(cable, nullptr) << "the cable from output " << outputId << " to input " << inputId
                              << " was refused";
    return cable;
}

void RackFixture::disconnect(rack::engine::Cable* cable) {
    harness_.disconnect(cable);
}

}  // namespace zazivi::testing
