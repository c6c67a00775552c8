#include "SpindrelTheme.hpp"

#include <cstring>

bool spindrelThemeFromName(const char* name, SpindrelTheme& theme) {
    if (!name) return false;
    if (std::strcmp(name, kSpindrelThemeNames[0]) == 0) {
        theme = SpindrelTheme::Dark;
        return true;
    }
    if (std::strcmp(name, kSpindrelThemeNames[1]) == 0) {
        theme = SpindrelTheme::Light;
        return true;
    }
    return false;
}

void SpindrelThemeState::apply(json_t* widgetObject) {
    if (spindrelThemeFromName(json_string_value(json_object_get(widgetObject, "theme")), chosen))
        followHost = false;
    json_t* follow = json_object_get(widgetObject, "follow_rack");
    if (json_is_boolean(follow)) followHost = json_is_true(follow);
}

json_t* SpindrelThemeState::toJson() const {
    json_t* object = json_object();
    if (!object) return nullptr;
    const SpindrelTheme shown = followHost ? SpindrelTheme::Dark : chosen;
    json_object_set_new(object, "theme", json_string(kSpindrelThemeNames[static_cast<int>(shown)]));
    json_object_set_new(object, "follow_rack", json_boolean(followHost));
    return object;
}
