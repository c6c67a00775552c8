#pragma once
// The look shared by every panel: one of three skins, four light colours and six display switches,
// kept process-wide and persisted in "BrevoQZRack/default-skin.json" in the host's user folder. A
// module may carry its own skin and colours instead; its panel's participants then look through a
// view at the module's fields. Interface thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include <nanovg.h>

namespace vlk::brevoqz_rack::style {

class StyleParticipant;

class QZStyle {
  public:
    // Stable numbers: they stand in stored module state and in the settings file.
    enum Style : uint16_t { DARK = 10001, MID = 10002, LIGHT = 10003 };
    enum LightColor : uint32_t {
        ORANGE = 900001,
        YELLOW,
        GREEN,
        AQUA,
        BLUE,
        PURPLE,
        PINK,
        RED,
        HIGH_CONTRAST
    };
    enum Colors {
        KNOB_TRACK = 0,
        MOD_ARC,
        MOD_ARC_MIRROR,
        KNOB_DOT,
        KNOB_VALUE,
        KNOB_VALUE_SOFT,
        PANEL_LINE,
        DISPLAY_CURVE,
        DISPLAY_GRID,
        BUTTON_LIT,
        BUTTON_UNLIT,
        POWER_LIT,
        POWER_UNLIT,
        LABEL_TEXT,
        OUTPUT_LABEL_TEXT,
        DISPLAY_TEXT,
        DISPLAY_HIGHLIGHT,
        DISPLAY_HIGHLIGHT_TEXT,
        DISPLAY_FILL,
        DISPLAY_INNER_EDGE,
        DISPLAY_OUTER_EDGE,
        SHADOW_BASE,
        SHADOW_GRADIENT_START,
        SHADOW_GRADIENT_END,
        OUTPUT_BACKDROP_TOP,
        OUTPUT_BACKDROP_BOTTOM
    };

    static constexpr const char* settingsFolder = "BrevoQZRack/";
    static constexpr const char* settingsFile = "BrevoQZRack/default-skin.json";
    static constexpr const char* regularFontPath = "res/qz/fonts/quicksand/Quicksand-Regular.ttf";
    static constexpr const char* boldFontPath = "res/qz/fonts/quicksand/Quicksand-Bold.ttf";

    // Every live participant of every panel; notifications visit them all.
    static std::unordered_set<StyleParticipant*> listeners;

    /** Reads the settings file once, at plug-in start. */
    static void initialize();
    static void updateJSON();
    static void notifyStyleListeners();

    static Style getGlobalStyle();
    static LightColor getGlobalDisplayRegionColor();
    static LightColor getGlobalModulationColor();
    static LightColor getGlobalControlValueColor();
    static LightColor getGlobalPowerButtonColor();
    static bool getControlValueColorDistinct();
    static bool getShowKnobValuesAtRest();
    static bool getShowModulationAnimationOnKnobs();
    static bool getShowModulationAnimationOnDisplay();
    static bool getShowShadows();
    static bool getWaveshaperShowsBothCurves();

    // A setter given the current value does nothing; any change is written to the file and told
    // to every participant.
    static void setGlobalStyle(Style s);
    static void setGlobalDisplayRegionColor(LightColor c);
    static void setGlobalModulationColor(LightColor c);
    static void setGlobalControlValueColor(LightColor c);
    static void setGlobalPowerButtonColor(LightColor c);
    static void setControlValueColorDistinct(bool b);
    static void setShowKnobValuesAtRest(bool b);
    static void setShowModulationAnimationOnKnobs(bool b);
    static void setShowModulationAnimationOnDisplay(bool b);
    static void setShowShadows(bool b);
    static void setWaveshaperShowsBothCurves(bool b);

    static NVGcolor lightColorColor(LightColor c);
    static std::string styleName(Style s);
    static std::string lightColorName(LightColor c);

    // The view: where the five values in force live (the globals or one module's local fields).
    // Never null once the view exists; the view owns nothing it points at.
    Style* activeStyle;
    LightColor* activeModulationColor;
    LightColor* activeDisplayRegionColor;
    LightColor* activeControlValueColor;
    LightColor* activePowerButtonColor;

    /** A view of the global style. */
    QZStyle();
    void attachToGlobal();

    NVGcolor getColor(Colors role) const;
    std::string skinAssetDir() const;
    /** Handles of the panel fonts, looked up by path on every call (the context is not read). */
    int fontId(NVGcontext* vg) const;
    int fontIdBold(NVGcontext* vg) const;
};

// The global settings, one copy per process.
extern QZStyle::Style defaultGlobalStyle;
extern QZStyle::LightColor defaultGlobalDisplayRegionColor;
extern QZStyle::LightColor defaultGlobalModulationColor;
extern QZStyle::LightColor defaultGlobalControlValueColor;
extern QZStyle::LightColor defaultGlobalPowerButtonColor;
extern bool controlValueColorDistinct;
extern bool showKnobValuesAtRest;
extern bool showModulationAnimationOnKnobs;
extern bool showModulationAnimationOnDisplay;
extern bool showShadows;
extern bool waveshaperShowsBothCurves;

/** Every styled widget and panel: registered while alive, told of every style change. */
class StyleParticipant {
  public:
    StyleParticipant();
    virtual ~StyleParticipant();
    StyleParticipant(const StyleParticipant&) = delete;
    StyleParticipant& operator=(const StyleParticipant&) = delete;

    /** The view, made on first use and attached to the global style. */
    const std::shared_ptr<QZStyle>& style();
    void attachToGlobalStyle();
    /** Note the order: display region before modulation, unlike the view's own fields. */
    void attachTo(QZStyle::Style* style, QZStyle::LightColor* displayRegionColor,
                  QZStyle::LightColor* modulationColor, QZStyle::LightColor* controlValueColor,
                  QZStyle::LightColor* powerButtonColor);
    virtual void onStyleChanged() = 0;

  private:
    std::shared_ptr<QZStyle> view;
};

}  // namespace vlk::brevoqz_rack::style
