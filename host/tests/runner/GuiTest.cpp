#include <DevaZazivi/Gui.hpp>
#include <zazivi/testing/Notifications.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Gui, NotificationsAreKeptForTestsNewestSixtyFour) {
    zazivi::testing::takeNotifications();
    DevaZazivi::Gui::notify_user("Saved Preset 001.json", 3000);
    auto shown = zazivi::testing::takeNotifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Saved Preset 001.json");
    EXPECT_EQ(shown[0].durationMs, 3000);
    EXPECT_TRUE(zazivi::testing::takeNotifications().empty());

    for (int i = 0; i < 70; ++i) DevaZazivi::Gui::notify_user(std::to_string(i), 1);
    shown = zazivi::testing::takeNotifications();
    ASSERT_EQ(shown.size(), 64u);
    EXPECT_EQ(shown.front().text, "6");
    EXPECT_EQ(shown.back().text, "69");
}

}  // namespace
