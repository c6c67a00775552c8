#include <gtest/gtest.h>

#include "ModulationSource.h"

namespace {
// The smallest source: one output it holds, so the base defaults can be observed.
class ConstantSource : public ModulationSource {
  public:
    const char* get_title() override { return "Constant"; }
    int get_type() override { return 0; }
    void process_block() override {}
    void attack() override {}
    void release() override {}
    int get_active_outputs() override { return 1; }
    float get_output(int) override { return out; }
    float get_output01(int) override { return out; }
    void set_output(int, float v) override { out = v; }
    bool is_bipolar() override { return true; }
    int storedActiveOutputs() const { return activeOutputCount; }

  private:
    float out{0.25f};
};
}  // namespace

TEST(ModulationSource, BaseDefaults) {
    ConstantSource s;
    EXPECT_EQ(s.storedActiveOutputs(), 0);
    s.set_active_outputs(5);
    EXPECT_EQ(s.storedActiveOutputs(), 5);
    EXPECT_FALSE(s.per_voice());
    s.reset();
    s.set_bipolar(false);
    EXPECT_TRUE(s.is_bipolar());
    EXPECT_EQ(s.get_output(0), 0.25f);
}
