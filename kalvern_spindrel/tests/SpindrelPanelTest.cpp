#include "SpindrelPanel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Stands in for a panel: takes the pending state the way the panel's draw does.
struct FakePanel : SpindrelThemePanel {
    SpindrelThemeState state;
    SpindrelWidgetData* data = nullptr;
    int goneCalls = 0;

    ~FakePanel() override {
        if (data) data->detach(this);
    }
    void attach(SpindrelWidgetData& d) {
        data = &d;
        d.attach(this);
    }
    void drawFrame() {
        if (!data) return;
        if (json_t* pending = data->takePending()) {
            state.apply(pending);
            json_decref(pending);
        }
    }
    const SpindrelThemeState& themeState() const override { return state; }
    void widgetDataGone() override {
        data = nullptr;
        ++goneCalls;
    }
};

std::string saved(SpindrelWidgetData& data) {
    json_t* root = json_object();
    data.save(root);
    char* text = json_dumps(json_object_get(root, "widget"), JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
    std::string s = text ? text : "none";
    free(text);
    json_decref(root);
    return s;
}

void load(SpindrelWidgetData& data, const char* moduleJson) {
    json_t* root = json_loads(moduleJson, 0, nullptr);
    ASSERT_NE(root, nullptr);
    data.load(root);
    json_decref(root);
}

TEST(SpindrelWidgetData, ThemeStateTravelsThroughThePanel) {
    struct Case {
        const char* loaded;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"widget": {"theme": "Light", "follow_rack": false}})",
         R"({"follow_rack":false,"theme":"Light"})"},
        {R"({})", R"({"follow_rack":true,"theme":"Dark"})"},
        {R"({"widget": {"theme": "Light", "follow_rack": true}})", R"({"follow_rack":true,"theme":"Dark"})"},
        {R"({"widget": {"theme": "light", "follow_rack": 1}})", R"({"follow_rack":true,"theme":"Dark"})"},
        {R"({"widget": {"theme": "Light"}})", R"({"follow_rack":false,"theme":"Light"})"},
        {R"({"widget": 7})", R"({"follow_rack":true,"theme":"Dark"})"},
    };
    for (const Case& c : cases) {
        SpindrelWidgetData data;
        load(data, c.loaded);
        FakePanel panel;
        panel.attach(data);
        EXPECT_EQ(saved(data), c.expected) << c.loaded << " (before the first frame)";
        panel.drawFrame();
        EXPECT_EQ(saved(data), c.expected) << c.loaded;
    }
}

TEST(SpindrelWidgetData, WithoutPanelOnlyALoadedStateIsSaved) {
    SpindrelWidgetData data;
    EXPECT_EQ(saved(data), "none");
    load(data, R"({"widget": {"theme": "Light", "follow_rack": false}})");
    EXPECT_EQ(saved(data), R"({"follow_rack":false,"theme":"Light"})");
    // Saving leaves the state pending for a panel that comes later.
    EXPECT_EQ(saved(data), R"({"follow_rack":false,"theme":"Light"})");
    load(data, R"({"widget": {"theme": "Dark", "follow_rack": false}})");
    EXPECT_EQ(saved(data), R"({"follow_rack":false,"theme":"Dark"})") << "the newer load wins";
}

TEST(SpindrelWidgetData, EitherSideMayGoFirst) {
    auto panel = std::make_unique<FakePanel>();
    {
        SpindrelWidgetData data;
        panel->attach(data);
        EXPECT_TRUE(data.hasPanel());
    }
    EXPECT_EQ(panel->goneCalls, 1) << "the module going tells the panel";
    EXPECT_EQ(panel->data, nullptr);
    panel.reset();

    SpindrelWidgetData data;
    {
        FakePanel shortLived;
        shortLived.attach(data);
    }
    EXPECT_FALSE(data.hasPanel());
    EXPECT_EQ(saved(data), "none");
}

TEST(SpindrelTheme, NamesAreExact) {
    SpindrelTheme theme = SpindrelTheme::Dark;
    EXPECT_TRUE(spindrelThemeFromName("Light", theme));
    EXPECT_EQ(theme, SpindrelTheme::Light);
    EXPECT_FALSE(spindrelThemeFromName("DARK", theme));
    EXPECT_FALSE(spindrelThemeFromName(nullptr, theme));
    EXPECT_EQ(theme, SpindrelTheme::Light);
    EXPECT_TRUE(spindrelThemeFromName("Dark", theme));
    EXPECT_EQ(theme, SpindrelTheme::Dark);
}

}  // namespace
