// The style: the settings file, the setters, colour roles and participants.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "FrameworkTestSupport.h"
#include "framework/QZStyle.h"

namespace st = vlk::brevoqz_rack::style;
using st::QZStyle;

namespace {

struct Counter : st::StyleParticipant {
    int changes = 0;
    void onStyleChanged() override { changes++; }
};

/** Puts every global back to its load-time value, without writing or notifying. */
void resetGlobals() {
    st::defaultGlobalStyle = QZStyle::MID;
    st::defaultGlobalDisplayRegionColor = QZStyle::ORANGE;
    st::defaultGlobalModulationColor = QZStyle::BLUE;
    st::defaultGlobalControlValueColor = QZStyle::ORANGE;
    st::defaultGlobalPowerButtonColor = QZStyle::GREEN;
    st::controlValueColorDistinct = false;
    st::showKnobValuesAtRest = true;
    st::showModulationAnimationOnKnobs = true;
    st::showModulationAnimationOnDisplay = true;
    st::showShadows = true;
    st::waveshaperShowsBothCurves = false;
}

class QZStyleTest : public ::testing::Test {
  protected:
    QZStyleTest() { resetGlobals(); }
    ~QZStyleTest() override { resetGlobals(); }
    json_t* savedFile() {
        json_error_t e;
        return json_loads(root.readUserFile("BrevoQZRack/default-skin.json").c_str(), 0, &e);
    }
    void writeFile(const std::string& text) { root.writeUserFile("BrevoQZRack/default-skin.json", text); }

    qztest::HostRoot root;
};

bool sameColor(NVGcolor a, NVGcolor b) {
    return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f && std::abs(a.b - b.b) < 1e-3f &&
           std::abs(a.a - b.a) < 1e-3f;
}

}  // namespace

TEST_F(QZStyleTest, FirstStartPicksTheDarkSkinAndWritesEveryKey) {
    st::showShadows = false;
    st::waveshaperShowsBothCurves = true;
    QZStyle::initialize();
    EXPECT_EQ(QZStyle::getGlobalStyle(), QZStyle::DARK);
    EXPECT_FALSE(QZStyle::getShowShadows());  // an unreadable file leaves these two alone
    EXPECT_TRUE(QZStyle::getWaveshaperShowsBothCurves());
    json_t* saved = savedFile();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(json_object_size(saved), 11u);
    EXPECT_EQ(json_integer_value(json_object_get(saved, "defaultSkin")), 10001);
    EXPECT_EQ(json_integer_value(json_object_get(saved, "defaultModLightColor")), 900005);
    EXPECT_TRUE(json_is_false(json_object_get(saved, "showShadows")));
    json_decref(saved);
}

TEST_F(QZStyleTest, KeysFallBackOneByOne) {
    writeFile(R"({"defaultSkin": "dark", "defaultLightColor": 900010, "defaultModLightColor": 0,
                 "defaultControlValueColor": 900009, "showShadows": 1, "showKnobValuesAtRest": false,
                 "waveshaperShowsBothCurves": 1, "controlValueColorDistinct": true})");
    QZStyle::initialize();
    EXPECT_EQ(QZStyle::getGlobalStyle(), QZStyle::MID);
    EXPECT_EQ(QZStyle::getGlobalDisplayRegionColor(), QZStyle::ORANGE);
    EXPECT_EQ(QZStyle::getGlobalModulationColor(), QZStyle::BLUE);
    EXPECT_EQ(QZStyle::getGlobalControlValueColor(), QZStyle::HIGH_CONTRAST);
    EXPECT_FALSE(QZStyle::getShowShadows());
    EXPECT_FALSE(QZStyle::getShowKnobValuesAtRest());
    EXPECT_TRUE(QZStyle::getShowModulationAnimationOnKnobs());
    EXPECT_FALSE(QZStyle::getWaveshaperShowsBothCurves());
    EXPECT_TRUE(QZStyle::getControlValueColorDistinct());
}

TEST_F(QZStyleTest, AFileWithOneKeyIsRewrittenWholeWhenSomethingChanged) {
    writeFile(R"({"defaultSkin": 10003})");
    QZStyle::initialize();
    EXPECT_EQ(QZStyle::getGlobalStyle(), QZStyle::LIGHT);
    json_t* saved = savedFile();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(json_object_size(saved), 11u);
    EXPECT_TRUE(json_is_true(json_object_get(saved, "showShadows")));
    json_decref(saved);
    EXPECT_FALSE(rack::system::exists(root.user("BrevoQZRack/default-skin.json.tmp")));
}

TEST_F(QZStyleTest, SettersWriteAndNotifyOnlyOnChange) {
    QZStyle::setGlobalStyle(QZStyle::LIGHT);  // makes the file
    Counter c;
    writeFile("marker");
    QZStyle::setGlobalStyle(QZStyle::LIGHT);
    QZStyle::setShowShadows(true);
    EXPECT_EQ(c.changes, 0);
    EXPECT_EQ(root.readUserFile("BrevoQZRack/default-skin.json"), "marker");
    QZStyle::setGlobalModulationColor(QZStyle::RED);
    EXPECT_EQ(c.changes, 1);
    json_t* saved = savedFile();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(json_integer_value(json_object_get(saved, "defaultModLightColor")), 900008);
    json_decref(saved);
}

TEST_F(QZStyleTest, AnUnwritableFolderStillChangesTheSetting) {
    rack::system::removeRecursively(root.user("BrevoQZRack"));
    std::ofstream(root.user("BrevoQZRack")) << "a file where the folder belongs";
    Counter c;
    QZStyle::setShowShadows(false);
    EXPECT_FALSE(QZStyle::getShowShadows());
    EXPECT_EQ(c.changes, 1);
}

TEST_F(QZStyleTest, ValueColoursFollowTheDistinctSwitchAndHighContrastOnLight) {
    Counter c;
    QZStyle& v = *c.style();
    st::defaultGlobalControlValueColor = QZStyle::RED;
    EXPECT_TRUE(sameColor(v.getColor(QZStyle::KNOB_VALUE), QZStyle::lightColorColor(QZStyle::ORANGE)));
    st::controlValueColorDistinct = true;
    EXPECT_TRUE(sameColor(v.getColor(QZStyle::KNOB_VALUE_SOFT), QZStyle::lightColorColor(QZStyle::RED)));
    st::defaultGlobalControlValueColor = QZStyle::HIGH_CONTRAST;
    st::defaultGlobalStyle = QZStyle::LIGHT;
    EXPECT_TRUE(sameColor(v.getColor(QZStyle::KNOB_VALUE), nvgRGB(51, 51, 51)));
    EXPECT_TRUE(sameColor(v.getColor(QZStyle::KNOB_VALUE_SOFT), nvgRGB(150, 150, 150)));
    st::defaultGlobalStyle = QZStyle::DARK;
    EXPECT_TRUE(sameColor(v.getColor(QZStyle::KNOB_VALUE), nvgRGB(235, 235, 235)));
    st::showKnobValuesAtRest = false;
    EXPECT_EQ(v.getColor(QZStyle::KNOB_VALUE).a, 0.f);
    EXPECT_EQ(v.getColor(QZStyle::KNOB_VALUE_SOFT).a, 0.f);
}

TEST_F(QZStyleTest, RolesBySkinAndUnknownValues) {
    Counter c;
    QZStyle& v = *c.style();
    const struct {
        QZStyle::Style skin;
        QZStyle::Colors role;
        NVGcolor expected;
    } cases[] = {
        {QZStyle::DARK, QZStyle::KNOB_TRACK, nvgRGB(82, 82, 82)},
        {QZStyle::MID, QZStyle::PANEL_LINE, nvgRGB(40, 40, 40)},
        {QZStyle::LIGHT, QZStyle::LABEL_TEXT, nvgRGB(82, 82, 82)},
        {QZStyle::DARK, QZStyle::LABEL_TEXT, nvgRGB(201, 201, 201)},
        {QZStyle::LIGHT, QZStyle::DISPLAY_OUTER_EDGE, nvgRGB(250, 250, 250)},
        {QZStyle::MID, QZStyle::SHADOW_BASE, nvgRGBAf(0, 0, 0, 0.15f)},
        {QZStyle::MID, QZStyle::OUTPUT_BACKDROP_BOTTOM, nvgRGB(30, 30, 32)},
        {QZStyle::LIGHT, QZStyle::OUTPUT_BACKDROP_TOP, nvgRGB(82, 82, 82)},
        {QZStyle::DARK, QZStyle::POWER_LIT, QZStyle::lightColorColor(QZStyle::GREEN)},
        {QZStyle::DARK, QZStyle::MOD_ARC_MIRROR, nvgRGB(180, 180, 220)},
        {static_cast<QZStyle::Style>(7), QZStyle::KNOB_TRACK, QZStyle::lightColorColor(QZStyle::BLUE)},
        {static_cast<QZStyle::Style>(7), QZStyle::SHADOW_GRADIENT_START, nvgRGB(39, 39, 41)},
        {QZStyle::DARK, static_cast<QZStyle::Colors>(26), nvgRGB(255, 0, 0)},
    };
    for (const auto& k : cases) {
        st::defaultGlobalStyle = k.skin;
        EXPECT_TRUE(sameColor(v.getColor(k.role), k.expected)) << k.skin << " " << k.role;
    }
    st::defaultGlobalStyle = static_cast<QZStyle::Style>(7);
    EXPECT_EQ(v.skinAssetDir(), "error");
    EXPECT_EQ(QZStyle::styleName(static_cast<QZStyle::Style>(7)), "ERROR");
    EXPECT_EQ(QZStyle::lightColorName(static_cast<QZStyle::LightColor>(1)), "ERROR");
    EXPECT_TRUE(sameColor(QZStyle::lightColorColor(static_cast<QZStyle::LightColor>(1)), nvgRGB(255, 0, 1)));
    st::defaultGlobalStyle = QZStyle::MID;
    EXPECT_EQ(v.skinAssetDir(), "res/qz/mid");
    EXPECT_EQ(QZStyle::styleName(QZStyle::MID), "Medium");
    EXPECT_EQ(QZStyle::lightColorName(QZStyle::HIGH_CONTRAST), "High Contrast");
}

TEST_F(QZStyleTest, AttachingPointsTheViewAtAModulesFields) {
    qztest::TestQZModule m(false);
    m.localStyle = QZStyle::LIGHT;
    m.localDisplayRegionColor = QZStyle::AQUA;
    m.localModulationColor = QZStyle::PINK;
    Counter c;  // never asked for its view
    c.attachTo(&m.localStyle, &m.localDisplayRegionColor, &m.localModulationColor, &m.localControlValueColor,
               &m.localPowerButtonColor);
    EXPECT_EQ(c.style()->activeDisplayRegionColor, &m.localDisplayRegionColor);
    EXPECT_EQ(c.style()->activeModulationColor, &m.localModulationColor);
    EXPECT_TRUE(
        sameColor(c.style()->getColor(QZStyle::DISPLAY_CURVE), QZStyle::lightColorColor(QZStyle::AQUA)));
    m.localDisplayRegionColor = QZStyle::RED;  // seen at once, without copying
    EXPECT_TRUE(
        sameColor(c.style()->getColor(QZStyle::DISPLAY_TEXT), QZStyle::lightColorColor(QZStyle::RED)));
    EXPECT_EQ(c.style()->skinAssetDir(), "res/qz/light");
    c.attachToGlobalStyle();
    EXPECT_EQ(c.style()->activeStyle, &st::defaultGlobalStyle);
}

TEST_F(QZStyleTest, OnlyLiveParticipantsAreTold) {
    Counter a;
    auto b = std::make_unique<Counter>();
    QZStyle::notifyStyleListeners();
    b.reset();
    Counter c;
    QZStyle::notifyStyleListeners();
    EXPECT_EQ(a.changes, 2);
    EXPECT_EQ(c.changes, 1);
    EXPECT_EQ(QZStyle::listeners.count(&a), 1u);
}
