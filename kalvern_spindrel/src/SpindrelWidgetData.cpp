#include "SpindrelWidgetData.hpp"

SpindrelWidgetData::~SpindrelWidgetData() {
    if (SpindrelThemePanel* panel = panel_.exchange(nullptr)) panel->widgetDataGone();
    if (json_t* pending = pending_.exchange(nullptr)) json_decref(pending);
}

void SpindrelWidgetData::save(json_t* moduleObject) {
    SpindrelThemePanel* panel = panel_.load();
    json_t* pending = pending_.exchange(nullptr);
    if (!panel && !pending) return;
    SpindrelThemeState state = panel ? panel->themeState() : SpindrelThemeState{};
    // A loaded state the panel has not drawn yet (or a module without a panel) is saved as the
    // panel would save it after taking it, so saving early does not lose it.
    if (pending) {
        state.apply(pending);
        restorePending(pending);
    }
    if (json_t* widget = state.toJson()) json_object_set_new(moduleObject, "widget", widget);
}

void SpindrelWidgetData::load(json_t* moduleObject) {
    json_t* widget = json_object_get(moduleObject, "widget");
    if (!widget) return;
    json_incref(widget);
    if (json_t* previous = pending_.exchange(widget)) json_decref(previous);
}

void SpindrelWidgetData::attach(SpindrelThemePanel* panel) {
    panel_.store(panel);
}

void SpindrelWidgetData::detach(SpindrelThemePanel* panel) {
    SpindrelThemePanel* expected = panel;
    panel_.compare_exchange_strong(expected, nullptr);
}

void SpindrelWidgetData::restorePending(json_t* pending) {
    // A newer load may have arrived meanwhile; it wins.
    json_t* expected = nullptr;
    if (!pending_.compare_exchange_strong(expected, pending)) json_decref(pending);
}
