#pragma once
// One element of a panel described as data: what to build, where (millimetres from the panel's
// top-left corner), its caption, parameter or port, and a few options. Panels hand a table of
// these, in order, to the layout engine.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace vlk::brevoqz_rack::modules {
class QZModule;
}

namespace vlk::brevoqz_rack::layout {

struct LayoutConstants {
    /** The two knob rows of the oscillator panels. */
    static constexpr std::array<float, 2> vcoRowCenters_MM{55.f, 71.f};
    /** The first of the four 14 mm columns every panel uses. */
    static constexpr float firstColumn_MM = 9.48f;
    static constexpr float columnWidth_MM = 14.f;
};

struct LayoutItem {
    enum Type : uint8_t {
        KNOB9 = 0,
        KNOB12,
        KNOB14,
        KNOB16,
        SLIDER_19,
        SLIDER_25,
        INPUT_PORT,
        OUTPUT_PORT,
        MOMENTARY_BUTTON,
        TOGGLE_BUTTON,
        GROUP_LABEL,
        LABEL,
        LCD_BACKGROUND,
        LCD_MENU_ITEM,
        POWER_SWITCH,
        EXTENDED_SWITCH,
        VINTAGE_SWITCH,
        UNSET
    };

    Type type = UNSET;
    std::string label = "ERR";
    int32_t id = -1;
    float xMM = -1.f;
    float yMM = -1.f;
    float span = 0.f;
    float columnWidthMM = 14.f;
    bool noModulationOverlays = false;
    bool hasDynamicLabel = false;
    std::function<std::string(modules::QZModule*)> dynamicLabelFunction;
    std::function<bool(modules::QZModule*)> deactivatedFunction;
    std::unordered_map<std::string, float> extras;

    bool hasExtra(const std::string& key) const { return extras.find(key) != extras.end(); }
    /** The extra's value, or dflt when it is absent. */
    float extra(const std::string& key, float dflt) const {
        auto it = extras.find(key);
        return it == extras.end() ? dflt : it->second;
    }

    static LayoutItem createGrouplabel(const std::string& label, float xMM, float yMM, float span,
                                       float columnWidthMM = 14.f);
    static LayoutItem createLeftMenuItem(const std::string& label, int paramId);
    static LayoutItem createRightMenuItem(const std::string& label, int paramId);
    static LayoutItem createPresetPlusOneArea();
    static LayoutItem createPresetPlusTwoArea();
    /** A control on the oscillator panels' grid: column 0 to 3, row 0 (55 mm) or 1 (71 mm). */
    static LayoutItem createVCOItem(Type type, int paramId, const std::string& label, int row, int column);
    /** A switch beside the second-row knob of a column, up and to the right of it. The oscillator
     * panels always pass row 1; the flag is kept for their tables and changes nothing. */
    static LayoutItem createVCOLight(Type type, int paramId, int column, int row, bool flag);
};

}  // namespace vlk::brevoqz_rack::layout
