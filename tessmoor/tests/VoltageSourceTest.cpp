#include "VoltageSource.hpp"

#include <gtest/gtest.h>

namespace {

rack::engine::Input patchedInput(float voltage) {
    rack::engine::Input input;
    input.channels = 1;
    input.voltages[0] = voltage;
    return input;
}

}  // namespace

TEST(VoltageSource, CountToIsHighOnceTheTargetIsReached) {
    CountTo counter(2);
    EXPECT_EQ(counter.count, 0);
    const struct {
        int32_t count;
        float volts;
    } cases[] = {{0, 0.f}, {1, 0.f}, {2, 10.f}, {3, 10.f}, {-1, 0.f}};
    for (const auto& c : cases) {
        counter.count = c.count;
        EXPECT_EQ(counter.getVoltage(), c.volts) << "count " << c.count;
        EXPECT_TRUE(counter.isConnected());
    }
}

TEST(VoltageSource, ConstantSourcesReportNotConnectedSoANormalReadsItsFallback) {
    ZeroVoltage zero;
    ConstantVoltage seven(7.f);
    ConstantVoltage fallback(-3.f);
    EXPECT_EQ(zero.getVoltage(), 0.f);
    EXPECT_FALSE(zero.isConnected());
    EXPECT_EQ(seven.getVoltage(), 7.f);
    EXPECT_FALSE(seven.isConnected());

    EXPECT_EQ(NormalledInput(zero, fallback).getVoltage(), -3.f);
    EXPECT_EQ(NormalledInput(seven, fallback).getVoltage(), -3.f);
    EXPECT_TRUE(NormalledInput(seven, fallback).isConnected());
}

TEST(VoltageSource, NormalledInputFollowsThePatchStateOnEveryRead) {
    rack::engine::Input port = patchedInput(2.5f);
    VCVInput primary(port);
    ConstantVoltage fallback(6.f);
    NormalledInput normalled(primary, fallback);

    EXPECT_TRUE(primary.isConnected());
    EXPECT_EQ(normalled.getVoltage(), 2.5f);

    // An unpatched port may still hold a stale voltage; it must not leak through.
    port.channels = 0;
    port.voltages[0] = 9.f;
    EXPECT_FALSE(primary.isConnected());
    EXPECT_EQ(normalled.getVoltage(), 6.f);

    port.channels = 1;
    EXPECT_EQ(normalled.getVoltage(), 9.f);
}

TEST(VoltageSource, InputAndParamReadTheirCurrentValues) {
    rack::engine::Input port = patchedInput(1.f);
    port.channels = 3;
    port.voltages[1] = 4.f;
    rack::engine::Param param;
    param.setValue(0.7f);
    VCVInput input(port);
    VCVParam knob(param);

    EXPECT_EQ(input.getVoltage(), 1.f);  // first channel only
    EXPECT_EQ(knob.getVoltage(), 0.7f);
    EXPECT_TRUE(knob.isConnected());
    param.setValue(0.2f);
    EXPECT_EQ(knob.getVoltage(), 0.2f);
}
