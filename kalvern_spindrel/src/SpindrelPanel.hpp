#pragma once
// The panel parts both modules share: the two themes and the theme state the module saves, the
// link between a module and its panel, controls and ports skinned per theme, the display frame and
// its font, the Beat Mode, EOC Mode and Randomize Filter menus, and the panel base.
#include <jansson.h>
#include <nanovg.h>
#include <rack.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "SpindrelRhythm.hpp"

// ---------------------------------------------------------------------------------------------
// Themes
// The two panel themes and the theme state a panel carries through the module's saved JSON.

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

// ---------------------------------------------------------------------------------------------
// The module-panel link
// The panel's theme state as the module's JSON carries it, and the link between a module and its
// panel. Module and panel may be destroyed in either order, so each side unlinks the other when
// it goes: the panel detaches itself, and the data tells the panel that the module is gone so the
// panel drops every pointer into the module.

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

// ---------------------------------------------------------------------------------------------
// Skinned controls and ports
// Panel parts that carry one piece of SVG art per theme, made from small configuration records
// whose positions are the part's centre in panel pixels.
class SpindrelSkinned {
  public:
    virtual void loadTheme(SpindrelTheme theme) = 0;
    virtual ~SpindrelSkinned() = default;
};

struct SpindrelSkinnedKnobConfig {
    std::string dark;
    std::string light;
    rack::math::Vec position;
};

struct SpindrelSkinnedPortConfig {
    std::string dark;
    std::string light;
    rack::math::Vec position;
};

struct SpindrelSkinnedScrewConfig {
    std::string dark;
    std::string light;
    rack::math::Vec position;
};

struct SpindrelSkinnedSwitchConfig {
    std::string onDark;
    std::string onLight;
    std::string offDark;
    std::string offLight;
    rack::math::Vec position;
};

struct SpindrelSkinnedPanelConfig {
    const char* dark;
    const char* light;
};

// Millimetres to panel pixels.
rack::math::Vec SpindrelPos(float x, float y);

SpindrelSkinnedKnobConfig spindrelKnobConfig(const char* dark, const char* light, rack::math::Vec position);
SpindrelSkinnedPortConfig spindrelPortConfig(const char* dark, const char* light, rack::math::Vec position);
SpindrelSkinnedSwitchConfig spindrelSwitchConfig(const char* onDark, const char* onLight, const char* offDark,
                                                 const char* offLight, rack::math::Vec position);
// The knobs, jacks and switches both modules share, at a position in millimetres.
SpindrelSkinnedKnobConfig spindrelLargeKnobConfig(float x, float y);
SpindrelSkinnedKnobConfig spindrelSmallKnobConfig(float x, float y);
SpindrelSkinnedPortConfig spindrelJackConfig(float x, float y);
SpindrelSkinnedSwitchConfig spindrelReverseSwitchConfig(float x, float y);
SpindrelSkinnedSwitchConfig spindrelInvertSwitchConfig(float x, float y);
SpindrelSkinnedSwitchConfig spindrelSyncButtonConfig(float x, float y);

// The art of a plug-in file ("res/...").
std::shared_ptr<rack::window::Svg> spindrelLoadSvg(const std::string& path);

struct SpindrelSkinnedKnob : rack::app::SvgKnob, SpindrelSkinned {
    SpindrelSkinnedKnobConfig config;

    explicit SpindrelSkinnedKnob(const SpindrelSkinnedKnobConfig& config);
    void loadTheme(SpindrelTheme theme) override;
};

struct SpindrelSkinnedSnappyKnob : SpindrelSkinnedKnob {
    explicit SpindrelSkinnedSnappyKnob(const SpindrelSkinnedKnobConfig& config);
};

struct SpindrelSkinnedScrew : rack::app::SvgScrew, SpindrelSkinned {
    SpindrelSkinnedScrewConfig config;

    explicit SpindrelSkinnedScrew(const SpindrelSkinnedScrewConfig& config);
    void loadTheme(SpindrelTheme theme) override;
};

struct SpindrelSkinnedSwitch : rack::app::SvgSwitch, SpindrelSkinned {
    SpindrelSkinnedSwitchConfig config;

    explicit SpindrelSkinnedSwitch(const SpindrelSkinnedSwitchConfig& config);
    // The frames are fixed at construction.
    void loadTheme(SpindrelTheme) override {}
    void onChange(const ChangeEvent& e) override;
};

struct SpindrelSkinnedButton : SpindrelSkinnedSwitch {
    explicit SpindrelSkinnedButton(const SpindrelSkinnedSwitchConfig& config);
};

struct SpindrelSkinnedPort : rack::app::SvgPort, SpindrelSkinned {
    SpindrelSkinnedPortConfig config;

    SpindrelSkinnedPort(const SpindrelSkinnedPortConfig& config, rack::engine::Module* module, int portId,
                        rack::engine::Port::Type type);
    void loadTheme(SpindrelTheme theme) override;
};

SpindrelSkinnedScrew* createSpindrelSkinnedScrew(const SpindrelSkinnedScrewConfig& config);
SpindrelSkinnedPort* createSpindrelSkinnedInput(const SpindrelSkinnedPortConfig& config,
                                                rack::engine::Module* module, int portId);
SpindrelSkinnedPort* createSpindrelSkinnedOutput(const SpindrelSkinnedPortConfig& config,
                                                 rack::engine::Module* module, int portId);

// Builds a knob, switch or button from its record, centred on the record's position and bound to
// the parameter; the caller adds it with addParam.
template <class TParamWidget, class TConfig>
TParamWidget* createSpindrelParam(const TConfig& config, rack::engine::Module* module, int paramId) {
    auto* widget = new TParamWidget(config);
    widget->box.pos = config.position.minus(widget->box.size.div(2.f));
    widget->module = module;
    widget->paramId = paramId;
    widget->initParamQuantity();
    return widget;
}

// ---------------------------------------------------------------------------------------------
// Display frame
// A display frame whose content is drawn anew every frame on drawing layer 1, over the panels.
struct SpindrelDisplay : rack::widget::TransparentWidget {
    rack::widget::Widget* content = nullptr;

    // Top-left position and size in pixels (not centred).
    SpindrelDisplay(rack::math::Vec position, rack::math::Vec size);

    // Takes ownership of the content (as a child).
    void setContent(rack::widget::Widget* widget);
    // The content is drawn anew every frame, so there is nothing to invalidate.
    void setDirty() {}
    void draw(const DrawArgs& args) override;
    void drawLayer(const DrawArgs& args, int layer) override;
};

// ---------------------------------------------------------------------------------------------
// Display font
// The rhythm displays' font: Share Tech Mono, copied beside the plug-in at build time (see
// res/fonts/README.md). When it is missing the host draws a stand-in face, or no numbers without one.

inline constexpr const char* kSpindrelDisplayFont = "res/fonts/ShareTechMono-Regular.ttf";

// Selects the display font on the context; false (nothing selected) when it does not load.
bool spindrelSelectDisplayFont(NVGcontext* vg);

// ---------------------------------------------------------------------------------------------
// Undo source
// A module that collects undo records on its audio thread; the panel's step hands them to the
// host's history on the interface thread.
class SpindrelUndoSource {
  public:
    virtual void flushUndoHistory() = 0;
    virtual ~SpindrelUndoSource() = default;
};

// ---------------------------------------------------------------------------------------------
// Mode menus
// Context-menu builders for the beat and end-of-cycle modes of a module. The menu writes the mode
// from the interface thread; the mode is an atomic the audio thread reads.
struct BeatWidget {
    // Null when the panel shows no module; the menu then offers nothing.
    BeatMode* mode = nullptr;
    void appendContextMenu(rack::ui::Menu* menu);
};

struct EOCWidget {
    EOCMode* mode = nullptr;
    void appendContextMenu(rack::ui::Menu* menu);
};

// ---------------------------------------------------------------------------------------------
// Randomize Filter menu
// The "Randomize Filter" submenu: one check item per randomizable value, toggling its bit of a
// module's randomization mask.
struct SpindrelRandomizeFilterOption {
    const char* name;
    // 32 or more stands for no bit: the item never shows the mark and changes nothing.
    uint8_t bit;
};

void spindrelAppendRandomizeFilterMenu(rack::ui::Menu* menu, SpindrelRandomizeMask* mask,
                                       const std::vector<SpindrelRandomizeFilterOption>& options);

// ---------------------------------------------------------------------------------------------
// Panel base
// The module panel base both panels share: loads the faceplate, carries the theme state the
// module saves, hands the module's pending undo records to the host from its step, and opens the
// context menu with a separator.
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
