#pragma once
// The two panel themes and the theme state a panel carries through the module's saved JSON.
#include <jansson.h>

#include <cstdint>

enum class SpindrelTheme : uint8_t { Dark = 0, Light = 1 };

inline constexpr const char* kSpindrelThemeNames[] = {"Dark", "Light"};

// Exact, case-sensitive names; false (theme unchanged) for null or any other text.
bool spindrelThemeFromName(const char* name, SpindrelTheme& theme);

struct SpindrelThemeState {
    // The art shown; this host always shows the Dark art.
    SpindrelTheme current = SpindrelTheme::Dark;
    bool followHost = true;
    // The theme chosen in a loaded patch; travels back into the saved state unchanged.
    SpindrelTheme chosen = SpindrelTheme::Dark;

    // Applies a saved "widget" object: a known "theme" becomes the chosen theme and clears
    // followHost, then a boolean "follow_rack" sets followHost.
    void apply(json_t* widgetObject);
    // {"theme": ..., "follow_rack": ...}; the theme reads "Dark" while followHost is set.
    json_t* toJson() const;
};
