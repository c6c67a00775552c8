#include <gtest/gtest.h>

#include <rack.hpp>

using rack::engine::Input;
using rack::engine::Output;

TEST(Port, UnpatchedOutputStaysUnpatched) {
    Output out;
    out.setChannels(3);
    EXPECT_EQ(out.getChannels(), 0);
    EXPECT_FALSE(out.isConnected());
}

TEST(Port, ChannelCountIsClampedToOneToFour) {
    struct Case {
        int requested;
        int expected;
    };
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{4, 4}, Case{16, 4}, Case{-2, 1}}) {
        Output out;
        out.channels = 1;
        out.setChannels(c.requested);
        EXPECT_EQ(out.getChannels(), c.expected) << "requested " << c.requested;
    }
}

TEST(Port, ShrinkingZeroesDroppedChannels) {
    Output out;
    out.channels = 1;
    out.setChannels(4);
    for (int c = 0; c < 4; c++) out.setVoltage(float(c + 1), c);
    out.setChannels(2);
    EXPECT_FLOAT_EQ(out.getVoltage(1), 2.f);
    EXPECT_FLOAT_EQ(out.getVoltage(2), 0.f);
    out.setChannels(4);
    // Values of channels that went away are not replayed.
    EXPECT_FLOAT_EQ(out.getVoltage(2), 0.f);
    EXPECT_FLOAT_EQ(out.getVoltage(3), 0.f);
}

TEST(Port, ReadsAboveTheCountAreZero) {
    Input in;
    in.voltages[0] = 5.f;
    in.voltages[2] = 7.f;
    EXPECT_FLOAT_EQ(in.getVoltage(0), 0.f) << "unpatched";
    in.channels = 2;
    EXPECT_FLOAT_EQ(in.getVoltage(0), 5.f);
    EXPECT_FLOAT_EQ(in.getVoltage(2), 0.f);
    EXPECT_FLOAT_EQ(in.getVoltage(9), 0.f);
}

TEST(Port, MonoInputServesEveryPolyChannel) {
    Input in;
    in.channels = 1;
    in.voltages[0] = 3.f;
    for (int c = 0; c < 4; c++) EXPECT_FLOAT_EQ(in.getPolyVoltage(c), 3.f);
    in.channels = 3;
    in.voltages[1] = 1.f;
    in.voltages[2] = -1.f;
    EXPECT_FLOAT_EQ(in.getPolyVoltage(1), 1.f);
    EXPECT_FLOAT_EQ(in.getPolyVoltage(3), 0.f);
    EXPECT_FLOAT_EQ(in.getVoltageSum(), 3.f);
    EXPECT_FLOAT_EQ(in.getNormalVoltage(9.f), 3.f);
    in.channels = 0;
    EXPECT_FLOAT_EQ(in.getNormalVoltage(9.f), 9.f);
}

TEST(Port, FourLaneAccess) {
    Output out;
    out.channels = 1;
    out.setChannels(3);
    out.setVoltageSimd4(_mm_setr_ps(1.f, 2.f, 3.f, 4.f));
    alignas(16) float v[4];
    _mm_store_ps(v, out.getVoltageSimd4());
    EXPECT_FLOAT_EQ(v[0], 1.f);
    EXPECT_FLOAT_EQ(v[2], 3.f);
    EXPECT_FLOAT_EQ(v[3], 0.f) << "lane above the channel count";
}
