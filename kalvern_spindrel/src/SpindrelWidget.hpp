#pragma once
// The module panel base both panels share: loads the faceplate, carries the theme state the
// module saves, hands the module's pending undo records to the host from its step, and opens the
// context menu with a separator.
#include <rack.hpp>

#include "BeatWidget.hpp"
#include "SpindrelSkinned.hpp"
#include "SpindrelTheme.hpp"
#include "SpindrelWidgetData.hpp"

struct SpindrelWidget : rack::app::ModuleWidget, SpindrelThemePanel {
    SpindrelThemeState theme;
    SpindrelSkinnedPanelConfig panelConfig;
    // Null while no module is attached, and again once the module is gone.
    SpindrelWidgetData* widgetData = nullptr;
    // The Beat Mode and EOC Mode menus, pointing into the module while it lives.
    BeatWidget beatWidget;
    EOCWidget eocWidget;

    explicit SpindrelWidget(const SpindrelSkinnedPanelConfig& config);
    ~SpindrelWidget() override;

    // Sets the faceplate of the current theme; the module panels call it last.
    void loadInitialTheme();
    void attachWidgetData(SpindrelWidgetData* data);
    // Links the panel to its module's widget data and mode settings.
    void attachModule(SpindrelWidgetData* data, BeatMode* beatMode, EOCMode* eocMode);
    // The four themed hex screws in the panel's corners.
    void addCornerScrews();

    void step() override;
    void draw(const DrawArgs& args) override;
    void appendContextMenu(rack::ui::Menu* menu) override;
    virtual void appendModuleContextMenu(rack::ui::Menu* menu) = 0;

    const SpindrelThemeState& themeState() const override { return theme; }
    void widgetDataGone() override;

  protected:
    // The module is being destroyed: drop every pointer into it.
    virtual void onModuleGone() {}
};
