#pragma once
// The panel's theme state as the module's JSON carries it, and the link between a module and its
// panel. Module and panel may be destroyed in either order, so each side unlinks the other when
// it goes: the panel detaches itself, and the data tells the panel that the module is gone so the
// panel drops every pointer into the module.
#include <jansson.h>

#include <atomic>

#include "SpindrelTheme.hpp"

// The panel side of the link (implemented by SpindrelWidget).
class SpindrelThemePanel {
  public:
    virtual const SpindrelThemeState& themeState() const = 0;
    // The module that owns the data is being destroyed.
    virtual void widgetDataGone() = 0;
    virtual ~SpindrelThemePanel() = default;
};

class SpindrelWidgetData {
  public:
    SpindrelWidgetData() = default;
    SpindrelWidgetData(const SpindrelWidgetData&) = delete;
    SpindrelWidgetData& operator=(const SpindrelWidgetData&) = delete;
    ~SpindrelWidgetData();

    // Writes "widget" into the module's object when a panel is attached or a loaded state has not
    // reached a panel yet; otherwise writes nothing.
    void save(json_t* moduleObject);
    // Keeps the "widget" member (when present) until the panel's next draw takes it.
    void load(json_t* moduleObject);

    // Panel side.
    void attach(SpindrelThemePanel* panel);
    void detach(SpindrelThemePanel* panel);
    bool hasPanel() const { return panel_.load() != nullptr; }
    // The pending loaded object with its reference, or null; the caller releases it.
    json_t* takePending() { return pending_.exchange(nullptr); }

  private:
    void restorePending(json_t* pending);

    std::atomic<SpindrelThemePanel*> panel_{nullptr};
    // Passed from state loading to the panel's draw by atomic exchange; the JSON reference count
    // keeps the object alive for whichever side holds it.
    std::atomic<json_t*> pending_{nullptr};
};
