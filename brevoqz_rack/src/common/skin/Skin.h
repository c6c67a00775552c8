#pragma once

// The engine's skin model: named colours, font descriptions, component kinds and connectors (one per
// interface element). The catalogue is built once by static initialisation when the plug-in loads and
// never changes afterwards; at run time the patch only looks connectors up to give parameters their
// interface identifiers and positions.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Brevo::Skin {
struct Color {
    Color(const std::string& name, unsigned long rgb, char alpha);
    // Alpha from bits 31-24; a zero top byte means opaque.
    Color(const std::string& name, unsigned long argb);
    Color(const std::string& name, int r, int g, int b, int a);
    Color(const std::string& name, int r, int g, int b);

    std::string name;
    uint8_t r{0}, g{0}, b{0}, a{255};

  private:
    void registerColor() const;
};

struct FontDesc {
    // A root font.
    FontDesc(const std::string& id, int size, int style, uint8_t defaultFamily);
    // A font derived from a parent.
    FontDesc(const std::string& id, const FontDesc& parent, int size);

    // Parent of every root font.
    static FontDesc uninitializedParent;

    const FontDesc* parent;
    bool hasParent;
    uint8_t defaultFamily;
    std::string id;
    std::string family;
    int32_t size;
    int32_t style;

  private:
    struct SentinelTag {};
    explicit FontDesc(SentinelTag);
};

struct Component {
    enum Properties : uint16_t {
        X = 1001,
        Y,
        WIDTH,
        HEIGHT,
        BACKGROUND,
        HOVER_IMAGE,
        HOVER_ON_IMAGE,
        IMAGE,
        ROWS,
        COLUMNS,
        FRAMES,
        FRAME_OFFSET,
        DRAGGABLE,
        MOUSEWHEELABLE,
        ACCESSIBLE_AS_BUTTONS,
        NUMBERFIELD_CONTROLMODE,
        BACKGROUND_COLOR,
        FRAME_COLOR,
        SLIDER_TRAY,
        HANDLE_IMAGE,
        HANDLE_HOVER_IMAGE,
        HANDLE_TEMPOSYNC_IMAGE,
        HANDLE_TEMPOSYNC_HOVER_IMAGE,
        HIDE_SLIDER_LABEL,
        CONTROL_TEXT,
        FONT_SIZE,
        FONT_STYLE,
        FONT_FAMILY,
        TEXT,
        TEXT_ALIGN,
        TEXT_ALL_CAPS,
        TEXT_COLOR,
        TEXT_HOVER_COLOR,
        TEXT_HOFFSET,
        TEXT_VOFFSET,
        GLYPH_PLACEMENT,
        GLYPH_W,
        GLYPH_H,
        GLYPH_ACTIVE,
        GLYPH_IMAGE,
        GLYPH_HOVER_IMAGE,
    };

    struct Payload {
        int32_t id{-1};
        std::unordered_map<Properties, std::vector<std::string>> propertyNames;
        std::unordered_map<Properties, std::string> propertyDocs;
        std::unordered_set<Properties> supportedProperties;
        std::string className;
        std::unordered_set<std::string> aliases;
        std::shared_ptr<Payload> parent;                 // never filled
        std::vector<std::shared_ptr<Payload>> children;  // never filled
    };

    Component() = default;
    explicit Component(const std::string& name);

    Component& withProperty(Properties p, const std::vector<std::string>& names, const std::string& doc);
    Component& withAlias(const std::string& alias);

    std::shared_ptr<Payload> payload;
};

namespace Components {
extern Component None, MultiSwitch, Slider, Switch, FilterSelector, LFODisplay, OscMenu, FxMenu, NumberField,
    VuMeter, Custom, Group, Label, WaveShaperSelector;
}

struct Connector {
    enum NonParameterConnection : uint8_t {
        BOUND_TO_PARAMETER = 0,
        MAIN_MENU,
        OSC_DISPLAY,
        OSC_SELECT,
        CATEGORY_PREVNEXT,
        PATCH_PREVNEXT,
        FX_PRESET_PREVNEXT,
        WAVESHAPER_PREVNEXT,
        WAVESHAPER_PREVIEW,
        FILTER_PREVIEW,
        PATCH_SAVE,
        PATCH_SAVE_WINDOW,
        STATUS_MPE,
        STATUS_TUNE,
        STATUS_ZOOM,
        ACTION_UNDO,
        ACTION_REDO,
        LFO_TITLE,
        FX_PRESET_NAME,
        PATCH_BROWSER,
        FX_SELECTOR,
        VU_METER,
        MSEG_EDITOR_WINDOW,
        LFO_MSEG_EDITOR,
        LFO_PRESETS,
        FILTER_ANALYSIS_WINDOW,
        OSCILLOSCOPE_WINDOW,
        WAVESHAPER_ANALYSIS_WINDOW,
        FORMULA_EDITOR_WINDOW,
        TUNING_EDITOR_WINDOW,
        MODLIST_WINDOW,
    };

    struct Payload {
        std::string id{"unknown"};
        float x{-1.f}, y{-1.f}, w{-1.f}, h{-1.f};
        uint32_t styleBits{0};
        Component component;
        bool unusedFlag{false};
        std::string parent;
        std::unordered_map<Component::Properties, std::string> properties;
    };

    // An empty connector: stands for no connector.
    Connector() = default;
    Connector(const std::string& id, float x, float y);
    Connector(const std::string& id, float x, float y, const Component& c);
    Connector(const std::string& id, float x, float y, float w, float h, const Component& c);
    Connector(const std::string& id, float x, float y, float w, float h, const Component& c,
              NonParameterConnection npc);
    Connector(const std::string& id, float x, float y, NonParameterConnection npc);

    Connector& withProperty(Component::Properties p, int v);
    Connector& withProperty(Component::Properties p, const std::string& v);
    Connector& withProperty(Component::Properties p, const char* v) {
        return withProperty(p, std::string(v));
    }
    Connector& withHSwitch2Properties(int background, int frames, int rows, int columns);
    Connector& asMixerSolo();
    Connector& asMixerMute();
    Connector& asMixerRoute();
    Connector& asJogPlusMinus();
    Connector& asStackedGroupLeader() { return *this; }
    Connector& inStackedGroup(const Connector&) { return *this; }
    Connector& inParent(const std::string& groupId);
    Connector& withStyle(uint32_t bits);

    // The registered connector of this identifier (exact match), or an empty connector.
    static Connector connectorByID(const std::string& id);

    std::shared_ptr<Payload> payload;
};

std::shared_ptr<Connector::Payload> makePayload(const std::string& id, float x, float y, float w, float h,
                                                const Component& c, Connector::NonParameterConnection npc);

// Registries, created on first use by guaranteeMap and freed at unload.
extern std::unique_ptr<std::unordered_map<std::string, std::shared_ptr<Connector::Payload>>> idmap;
extern std::unique_ptr<
    std::unordered_map<Connector::NonParameterConnection, std::shared_ptr<Connector::Payload>>>
    npcMap;
extern std::unique_ptr<std::unordered_map<std::string, Color>> colMap;
extern std::unique_ptr<std::unordered_map<int32_t, std::shared_ptr<Component::Payload>>> registeredComponents;
extern int32_t componentidbase;
void guaranteeMap();

struct HarvestMaps {
    ~HarvestMaps();
};
extern HarvestMaps hmDeleter;
}  // namespace Brevo::Skin
