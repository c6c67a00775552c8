// How the host makes module instances: alignment of the module, and nothing left behind when a
// module or panel constructor throws.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include <DevaZazivi/create_vcv_module.hpp>
#include <rack.hpp>

namespace {

int liveParts = 0;

// Counts its live instances, so a test sees whether everything built before a throw was freed.
struct Part {
    Part() { liveParts++; }
    ~Part() { liveParts--; }
};

struct PartWidget : rack::widget::Widget {
    Part part;
};

enum class Fault { None, ModuleThrows, PanelThrows };
Fault fault = Fault::None;

struct FourLane : rack::engine::Module {
    Part first;
    alignas(16) float lanes[4] = {};
    std::vector<float> buffer;
    Part second;
    FourLane() {
        config(2, 1, 1, 1);
        configParam(0, 0.f, 1.f, 0.5f, "Level");
        configSwitch(1, 0.f, 1.f, 0.f, "Mode", {"A", "B"});
        configInput(0, "Signal");
        configOutput(0, "Out");
        buffer.resize(4096);
        if (fault == Fault::ModuleThrows) throw std::runtime_error("no room for the buffer");
    }
};

struct FourLaneWidget : rack::app::ModuleWidget {
    explicit FourLaneWidget(FourLane* m) {
        setModule(m);
        addChild(new PartWidget);
        addChild(new PartWidget);
        if (fault == Fault::PanelThrows) throw std::runtime_error("panel art missing");
    }
};

class CreateVcvModule : public ::testing::Test {
  protected:
    std::unique_ptr<rack::plugin::Model> model{rack::createModel<FourLane, FourLaneWidget>("FourLane")};
    void SetUp() override {
        fault = Fault::None;
        liveParts = 0;
    }
    void TearDown() override { fault = Fault::None; }
};

}  // namespace

TEST_F(CreateVcvModule, ModulesAreSixteenByteAlignedAndOwnTheirPanel) {
    // Several live at once, so the allocator hands out different addresses.
    std::vector<std::unique_ptr<DevaZazivi::VCVModuleRecord>> records;
    for (int i = 0; i < 16; i++) {
        records.push_back(DevaZazivi::create_vcv_module<FourLane, FourLaneWidget>(model.get(), true));
        auto& r = records.back();
        ASSERT_NE(r->module, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(r->module.get()) % 16, 0u);
        auto* m = static_cast<FourLane*>(r->module.get());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(m->lanes) % 16, 0u);
        EXPECT_EQ(m->model, model.get());
        ASSERT_NE(r->panel, nullptr);
        EXPECT_EQ(r->panel->module, r->module.get());
    }
    EXPECT_EQ(liveParts, 16 * 4);
    records.clear();
    EXPECT_EQ(liveParts, 0) << "module and panel go together";
}

TEST_F(CreateVcvModule, AThrowingConstructorLeavesNothingBehind) {
    for (Fault f : {Fault::ModuleThrows, Fault::PanelThrows}) {
        fault = f;
        EXPECT_THROW(DevaZazivi::create_vcv_module(model.get(), true), std::runtime_error) << int(f);
        // The leak checker of the sanitized build sees what a count cannot (quantities, buffers).
        EXPECT_EQ(liveParts, 0) << int(f);
    }
    fault = Fault::None;
    auto record = DevaZazivi::create_vcv_module(model.get(), false);
    EXPECT_EQ(record->panel, nullptr);
    EXPECT_EQ(liveParts, 2);
}
