#include "FennickWidget.hpp"
#include "PanelTestSupport.hpp"

#include <gtest/gtest.h>

using lintmoor::testing::isWhite;
using lintmoor::testing::loadPlugin;
using lintmoor::testing::mmRect;
using zazivi::testing::PanelFixture;

TEST(GainPopupText, OneDecimalWithSignAndNoNegativeZero) {
    struct Case {
        float db;
        const char* text;
    };
    for (Case c : {Case{6.f, "+6.0"}, Case{-3.5f, "-3.5"}, Case{0.f, "0.0"}, Case{-0.04f, "0.0"},
                   Case{0.04f, "0.0"}, Case{24.f, "+24.0"}, Case{-23.96f, "-24.0"}})
        EXPECT_EQ(GainPopup::gainText(c.db), c.text) << c.db;
}

TEST(GainPopup, AppearsOnlyAfterTheKnobMoves) {
    auto plugin = loadPlugin();
    PanelFixture f(plugin.model("Fennick"));
    auto* popup = f.find<GainPopup>();
    ASSERT_NE(popup, nullptr);
    const rack::math::Rect box = mmRect(1.16f, 26.f, 18.f, 12.f);
    f.step(3);
    EXPECT_LT(f.draw().count(box, isWhite), 400);

    f.module().params[Fennick::GAIN_PARAM].setValue(6.f);
    f.step();
    EXPECT_EQ(popup->lastValue, 6.f);
    EXPECT_GT(f.draw().count(box, isWhite), 1000);

    popup->showTime -= 1.5;
    EXPECT_LT(f.draw().count(box, isWhite), 400);
}
