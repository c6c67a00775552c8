#include "framework/QZStyle.h"

#include <cstdio>
#include <cstdlib>

#include <jansson.h>
#include <rack.hpp>

#include "BrevoQZ.h"
#include "framework/FileReplace.h"

namespace vlk::brevoqz_rack::style {

std::unordered_set<StyleParticipant*> QZStyle::listeners;

QZStyle::Style defaultGlobalStyle = QZStyle::MID;
QZStyle::LightColor defaultGlobalDisplayRegionColor = QZStyle::ORANGE;
QZStyle::LightColor defaultGlobalModulationColor = QZStyle::BLUE;
QZStyle::LightColor defaultGlobalControlValueColor = QZStyle::ORANGE;
QZStyle::LightColor defaultGlobalPowerButtonColor = QZStyle::GREEN;
bool controlValueColorDistinct = false;
bool showKnobValuesAtRest = true;
bool showModulationAnimationOnKnobs = true;
bool showModulationAnimationOnDisplay = true;
bool showShadows = true;
bool waveshaperShowsBothCurves = false;

namespace {

template <class T>
void assignGlobal(T& variable, T value) {
    if (variable == value) return;
    variable = value;
    QZStyle::updateJSON();
    QZStyle::notifyStyleListeners();
}

void ensureSettingsFolder() {
    std::string folder = rack::asset::user(QZStyle::settingsFolder);
    if (!rack::system::isDirectory(folder)) rack::system::createDirectory(folder);
}

bool validStyle(json_int_t v) {
    return v >= QZStyle::DARK && v <= QZStyle::LIGHT;
}
bool validLightColor(json_int_t v) {
    return v >= QZStyle::ORANGE && v <= QZStyle::HIGH_CONTRAST;
}

QZStyle::LightColor colorKey(json_t* root, const char* key, QZStyle::LightColor fallback) {
    json_t* v = json_object_get(root, key);
    json_int_t i = v ? json_integer_value(v) : 0;  // a non-integer reads as 0: invalid
    return v && validLightColor(i) ? static_cast<QZStyle::LightColor>(i) : fallback;
}

/** Switches that are off unless the file says true. */
bool offUnlessTrue(json_t* root, const char* key) {
    return json_is_true(json_object_get(root, key));
}

/** Switches that are on unless the file holds anything but true. */
bool onUnlessOtherwise(json_t* root, const char* key) {
    json_t* v = json_object_get(root, key);
    return !v || json_is_true(v);
}

NVGcolor grey(int n) {
    return nvgRGB(static_cast<unsigned char>(n), static_cast<unsigned char>(n),
                  static_cast<unsigned char>(n));
}
NVGcolor black(float alpha) {
    return nvgRGBAf(0.f, 0.f, 0.f, alpha);
}

}  // namespace

void QZStyle::initialize() {
    ensureSettingsFolder();
    std::string path = rack::asset::user(settingsFile);
    json_t* root = nullptr;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        json_error_t error;
        root = json_loadf(f, 0, &error);
        std::fclose(f);
    }
    if (!root) {
        // First start, or a file that does not parse. Shadows and the waveshaper's curves keep
        // what they hold.
        setGlobalStyle(DARK);
        setGlobalDisplayRegionColor(ORANGE);
        setGlobalModulationColor(BLUE);
        setGlobalControlValueColor(ORANGE);
        setControlValueColorDistinct(false);
        setShowKnobValuesAtRest(true);
        setShowModulationAnimationOnDisplay(true);
        setShowModulationAnimationOnKnobs(true);
        setGlobalPowerButtonColor(GREEN);
        return;
    }
    json_t* skin = json_object_get(root, "defaultSkin");
    json_int_t skinValue = skin ? json_integer_value(skin) : 0;
    setGlobalStyle(skin && validStyle(skinValue) ? static_cast<Style>(skinValue) : MID);
    setGlobalDisplayRegionColor(colorKey(root, "defaultLightColor", ORANGE));
    setGlobalModulationColor(colorKey(root, "defaultModLightColor", BLUE));
    setGlobalControlValueColor(colorKey(root, "defaultControlValueColor", ORANGE));
    setGlobalPowerButtonColor(colorKey(root, "defaultPowerButtonColor", GREEN));
    setControlValueColorDistinct(offUnlessTrue(root, "controlValueColorDistinct"));
    setShowKnobValuesAtRest(onUnlessOtherwise(root, "showKnobValuesAtRest"));
    setShowModulationAnimationOnKnobs(onUnlessOtherwise(root, "showModulationAnimationOnKnobs"));
    setShowModulationAnimationOnDisplay(onUnlessOtherwise(root, "showModulationAnimationOnDisplay"));
    setShowShadows(onUnlessOtherwise(root, "showShadows"));
    setWaveshaperShowsBothCurves(offUnlessTrue(root, "waveshaperShowsBothCurves"));
    json_decref(root);
}

void QZStyle::updateJSON() {
    ensureSettingsFolder();
    std::string path = rack::asset::user(settingsFile);
    json_t* root = json_object();
    json_object_set_new(root, "defaultSkin", json_integer(defaultGlobalStyle));
    json_object_set_new(root, "defaultLightColor", json_integer(defaultGlobalDisplayRegionColor));
    json_object_set_new(root, "defaultModLightColor", json_integer(defaultGlobalModulationColor));
    json_object_set_new(root, "defaultControlValueColor", json_integer(defaultGlobalControlValueColor));
    json_object_set_new(root, "defaultPowerButtonColor", json_integer(defaultGlobalPowerButtonColor));
    json_object_set_new(root, "controlValueColorDistinct", json_boolean(controlValueColorDistinct));
    json_object_set_new(root, "showKnobValuesAtRest", json_boolean(showKnobValuesAtRest));
    json_object_set_new(root, "showModulationAnimationOnKnobs", json_boolean(showModulationAnimationOnKnobs));
    json_object_set_new(root, "showModulationAnimationOnDisplay",
                        json_boolean(showModulationAnimationOnDisplay));
    json_object_set_new(root, "showShadows", json_boolean(showShadows));
    json_object_set_new(root, "waveshaperShowsBothCurves", json_boolean(waveshaperShowsBothCurves));
    // Replaced whole, so a power cut mid-write leaves the old settings rather than a broken file
    // that the next start would replace with defaults.
    if (char* text = json_dumps(root, JSON_INDENT(2))) {
        replaceFile(path, text);
        std::free(text);
    }
    json_decref(root);
}

void QZStyle::notifyStyleListeners() {
    for (StyleParticipant* p : listeners) p->onStyleChanged();
}

QZStyle::Style QZStyle::getGlobalStyle() {
    return defaultGlobalStyle;
}
QZStyle::LightColor QZStyle::getGlobalDisplayRegionColor() {
    return defaultGlobalDisplayRegionColor;
}
QZStyle::LightColor QZStyle::getGlobalModulationColor() {
    return defaultGlobalModulationColor;
}
QZStyle::LightColor QZStyle::getGlobalControlValueColor() {
    return defaultGlobalControlValueColor;
}
QZStyle::LightColor QZStyle::getGlobalPowerButtonColor() {
    return defaultGlobalPowerButtonColor;
}
bool QZStyle::getControlValueColorDistinct() {
    return controlValueColorDistinct;
}
bool QZStyle::getShowKnobValuesAtRest() {
    return showKnobValuesAtRest;
}
bool QZStyle::getShowModulationAnimationOnKnobs() {
    return showModulationAnimationOnKnobs;
}
bool QZStyle::getShowModulationAnimationOnDisplay() {
    return showModulationAnimationOnDisplay;
}
bool QZStyle::getShowShadows() {
    return showShadows;
}
bool QZStyle::getWaveshaperShowsBothCurves() {
    return waveshaperShowsBothCurves;
}

void QZStyle::setGlobalStyle(Style s) {
    assignGlobal(defaultGlobalStyle, s);
}
void QZStyle::setGlobalDisplayRegionColor(LightColor c) {
    assignGlobal(defaultGlobalDisplayRegionColor, c);
}
void QZStyle::setGlobalModulationColor(LightColor c) {
    assignGlobal(defaultGlobalModulationColor, c);
}
void QZStyle::setGlobalControlValueColor(LightColor c) {
    assignGlobal(defaultGlobalControlValueColor, c);
}
void QZStyle::setGlobalPowerButtonColor(LightColor c) {
    assignGlobal(defaultGlobalPowerButtonColor, c);
}
void QZStyle::setControlValueColorDistinct(bool b) {
    assignGlobal(controlValueColorDistinct, b);
}
void QZStyle::setShowKnobValuesAtRest(bool b) {
    assignGlobal(showKnobValuesAtRest, b);
}
void QZStyle::setShowModulationAnimationOnKnobs(bool b) {
    assignGlobal(showModulationAnimationOnKnobs, b);
}
void QZStyle::setShowModulationAnimationOnDisplay(bool b) {
    assignGlobal(showModulationAnimationOnDisplay, b);
}
void QZStyle::setShowShadows(bool b) {
    assignGlobal(showShadows, b);
}
void QZStyle::setWaveshaperShowsBothCurves(bool b) {
    assignGlobal(waveshaperShowsBothCurves, b);
}

NVGcolor QZStyle::lightColorColor(LightColor c) {
    switch (c) {
        case ORANGE:
            return nvgRGB(255, 144, 0);
        case YELLOW:
            return nvgRGB(255, 214, 0);
        case GREEN:
            return nvgRGB(114, 234, 101);
        case AQUA:
            return nvgRGB(19, 236, 196);
        case BLUE:
            return nvgRGB(26, 167, 255);
        case PURPLE:
            return nvgRGB(158, 130, 243);
        case PINK:
            return nvgRGB(255, 82, 163);
        case RED:
            return nvgRGB(240, 67, 67);
        case HIGH_CONTRAST:
            return nvgRGB(235, 235, 235);
    }
    return nvgRGB(255, 0, 1);
}

std::string QZStyle::styleName(Style s) {
    switch (s) {
        case DARK:
            return "Dark";
        case MID:
            return "Medium";
        case LIGHT:
            return "Light";
    }
    return "ERROR";
}

std::string QZStyle::lightColorName(LightColor c) {
    switch (c) {
        case ORANGE:
            return "Orange";
        case YELLOW:
            return "Yellow";
        case GREEN:
            return "Green";
        case AQUA:
            return "Aqua";
        case BLUE:
            return "Blue";
        case PURPLE:
            return "Purple";
        case PINK:
            return "Pink";
        case RED:
            return "Red";
        case HIGH_CONTRAST:
            return "High Contrast";
    }
    return "ERROR";
}

QZStyle::QZStyle() {
    attachToGlobal();
}

void QZStyle::attachToGlobal() {
    activeStyle = &defaultGlobalStyle;
    activeModulationColor = &defaultGlobalModulationColor;
    activeDisplayRegionColor = &defaultGlobalDisplayRegionColor;
    activeControlValueColor = &defaultGlobalControlValueColor;
    activePowerButtonColor = &defaultGlobalPowerButtonColor;
}

NVGcolor QZStyle::getColor(Colors role) const {
    const Style s = *activeStyle;
    const bool known = s == DARK || s == MID || s == LIGHT;
    auto bySkin = [&](NVGcolor dark, NVGcolor mid, NVGcolor light, NVGcolor other) {
        return s == DARK ? dark : s == MID ? mid : s == LIGHT ? light : other;
    };
    const NVGcolor modulation = lightColorColor(*activeModulationColor);
    switch (role) {
        case KNOB_TRACK:
        case PANEL_LINE:
            return bySkin(grey(82), grey(40), grey(194), modulation);
        case MOD_ARC:
            return modulation;
        case MOD_ARC_MIRROR:
            return nvgRGB(180, 180, 220);
        case KNOB_DOT:
            return nvgRGB(255, 255, 255);
        case KNOB_VALUE:
        case KNOB_VALUE_SOFT: {
            if (!showKnobValuesAtRest) return black(0.f);
            LightColor c = controlValueColorDistinct ? *activeControlValueColor : *activeDisplayRegionColor;
            if (c == HIGH_CONTRAST && s == LIGHT) return role == KNOB_VALUE ? grey(51) : grey(150);
            return lightColorColor(c);
        }
        case DISPLAY_CURVE:
        case DISPLAY_TEXT:
        case DISPLAY_HIGHLIGHT:
            return lightColorColor(*activeDisplayRegionColor);
        case DISPLAY_GRID:
            return grey(60);
        case BUTTON_LIT:
            return modulation;
        case BUTTON_UNLIT:
        case POWER_UNLIT:
            return grey(130);
        case POWER_LIT:
            return lightColorColor(*activePowerButtonColor);
        case LABEL_TEXT:
            return s == LIGHT ? grey(82) : grey(201);
        case OUTPUT_LABEL_TEXT:
            return grey(201);
        case DISPLAY_HIGHLIGHT_TEXT:
        case DISPLAY_INNER_EDGE:
            return nvgRGB(0, 0, 0);
        case DISPLAY_FILL:
            return grey(17);
        case DISPLAY_OUTER_EDGE:
            return bySkin(grey(77), grey(114), grey(250), grey(60));
        case SHADOW_BASE:
            return bySkin(black(0.25f), black(0.15f), black(0.1f), black(0.f));
        case SHADOW_GRADIENT_START:
            return bySkin(black(0.6f), black(0.45f), black(0.2f), nvgRGB(39, 39, 41));
        case SHADOW_GRADIENT_END:
            return black(0.f);
        case OUTPUT_BACKDROP_TOP:
            return known && s != MID ? grey(82) : nvgRGB(39, 39, 41);
        case OUTPUT_BACKDROP_BOTTOM:
            return known && s != MID ? grey(82) : nvgRGB(30, 30, 32);
    }
    return nvgRGB(255, 0, 0);
}

std::string QZStyle::skinAssetDir() const {
    switch (*activeStyle) {
        case DARK:
            return "res/qz/dark";
        case MID:
            return "res/qz/mid";
        case LIGHT:
            return "res/qz/light";
    }
    return "error";
}

namespace {
int fontHandle(const char* path) {
    rack::window::Window* window = APP->window;
    if (!window) return -1;
    std::shared_ptr<rack::window::Font> font = window->loadFont(rack::asset::plugin(pluginInstance, path));
    return font ? font->handle : -1;
}
}  // namespace

int QZStyle::fontId(NVGcontext*) const {
    return fontHandle(regularFontPath);
}

int QZStyle::fontIdBold(NVGcontext*) const {
    return fontHandle(boldFontPath);
}

StyleParticipant::StyleParticipant() {
    QZStyle::listeners.insert(this);
}

StyleParticipant::~StyleParticipant() {
    QZStyle::listeners.erase(this);
}

const std::shared_ptr<QZStyle>& StyleParticipant::style() {
    if (!view) view = std::make_shared<QZStyle>();
    return view;
}

void StyleParticipant::attachToGlobalStyle() {
    style()->attachToGlobal();
}

void StyleParticipant::attachTo(QZStyle::Style* s, QZStyle::LightColor* displayRegionColor,
                                QZStyle::LightColor* modulationColor, QZStyle::LightColor* controlValueColor,
                                QZStyle::LightColor* powerButtonColor) {
    const std::shared_ptr<QZStyle>& v = style();
    v->activeStyle = s;
    v->activeDisplayRegionColor = displayRegionColor;
    v->activeModulationColor = modulationColor;
    v->activeControlValueColor = controlValueColor;
    v->activePowerButtonColor = powerButtonColor;
}

}  // namespace vlk::brevoqz_rack::style
