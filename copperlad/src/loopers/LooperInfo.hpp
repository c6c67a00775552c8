#pragma once
// The panels of the two native loopers as the host reads them: element tables in panel order.
#include <DevaZazivi/ModuleRegistry.hpp>

#include <array>
#include <string_view>

namespace DevaZazivi {

namespace looper_parts {

inline constexpr std::string_view kKnobImage = "dz/comp/knob9mm_x.png";
inline constexpr std::string_view kButtonImage = "dz/comp/button_x.png";
inline constexpr std::string_view kJackImage = "dz/comp/jack_x.png";

constexpr Place at(float x, float y, float size) {
    return {x, y, size, size, Coords::Center};
}
constexpr Knob knob(float x, float y, std::string_view name, float def) {
    return {at(x, y, 9.f), name, def, 0.f, 1.f, 1.f, {}, -135.f, 135.f, kKnobImage};
}
constexpr JackInput in(float x, float y, float size, std::string_view name) {
    return {at(x, y, size), name, kJackImage};
}
constexpr JackOutput out(float x, float y, float size, std::string_view name) {
    return {at(x, y, size), name, kJackImage};
}
constexpr MenuChoice menu(std::string_view name, std::string_view first, std::string_view second) {
    return {name, 0, 2, {first, second}};
}
constexpr SwitchImage overdubSwitch(float x, float y, float size) {
    return {at(x, y, size),
            "Overdub mode",
            0,
            5,
            {"Layer", "Decay", "Add", "Replace", "Lock"},
            {"Copperlad/Rindle/overdub_layer.png", "Copperlad/Rindle/overdub_decay.png",
             "Copperlad/Rindle/overdub_add.png", "Copperlad/Rindle/overdub_replace.png",
             "Copperlad/Rindle/overdub_lock.png"}};
}
constexpr KnobSnapped gridKnob(float x, float y) {
    return {at(x, y, 9.f), "Grid", 0, 6, {"Off", "4", "8", "16", "32", "64"}, -135.f, 135.f, kKnobImage};
}
constexpr LitButton recordButton(float x, float y, float size) {
    return {at(x, y, size), "Record", kButtonImage, {}, 0xF800};
}
constexpr Button clearButton(float x, float y, float size) {
    return {at(x, y, size), "Clear", kButtonImage, kButtonImage};
}

constexpr float kHeadColumn0 = 10.293f;
constexpr float kHeadColumnStep = 47.760f;

}  // namespace looper_parts

#define RINDLE_HEAD_KNOBS(C, h)                                                                              \
    looper_parts::knob(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep, 46.35f, C " Size",    \
                       1.f),                                                                                 \
        looper_parts::knob(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep + 14.587f, 46.35f, \
                           C " Position", 0.5f),                                                             \
        looper_parts::knob(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep + 29.174f, 46.35f, \
                           C " Speed", 0.75f),                                                               \
        looper_parts::knob(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep, 75.05f,           \
                           C " Jitter", 0.f),                                                                \
        looper_parts::knob(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep + 14.587f, 75.05f, \
                           C " Pan", 0.5f),                                                                  \
        looper_parts::knob(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep + 29.174f, 75.05f, \
                           C " Level", 0.25f)

#define RINDLE_HEAD_INPUTS(C, h)                                                                           \
    looper_parts::in(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep, 58.70f, 8.f,          \
                     C " Size CV"),                                                                        \
        looper_parts::in(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep + 14.587f, 58.70f, \
                         8.f, C " Pos CV"),                                                                \
        looper_parts::in(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep + 29.174f, 58.70f, \
                         8.f, C " Speed CV"),                                                              \
        looper_parts::in(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep, 87.40f, 8.f,      \
                         C " Jitter CV"),                                                                  \
        looper_parts::in(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep + 14.587f, 87.40f, \
                         8.f, C " Pan CV"),                                                                \
        looper_parts::in(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep + 29.174f, 87.40f, \
                         8.f, C " Level CV"),                                                              \
        looper_parts::in(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep - 2.943f, 102.10f, \
                         8.f, C " Trig"),                                                                  \
        looper_parts::in(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep + 9.737f, 102.10f, \
                         8.f, C " Jump")

#define RINDLE_HEAD_OUTPUTS(C, h)                                                                            \
    looper_parts::out(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep + 22.417f, 102.10f,     \
                      8.f, C " Out L"),                                                                      \
        looper_parts::out(looper_parts::kHeadColumn0 + (h)*looper_parts::kHeadColumnStep + 32.117f, 102.10f, \
                          8.f, C " Out R")

struct RindleInfo : ModuleInfoBase {
    static constexpr std::string_view slug{"Rindle"};
    static constexpr std::string_view description{"Stereo RAM looper, four interpolating playheads."};
    static constexpr uint32_t width_hp = 38;
    static constexpr std::string_view png_filename{"Copperlad/Rindle/Rindle.png"};
    static constexpr std::array<Element, 92> Elements{{
        looper_parts::recordButton(36.452f, 116.050f, 7.f),
        looper_parts::overdubSwitch(69.543f, 116.050f, 7.f),
        looper_parts::clearButton(91.785f, 116.050f, 7.f),
        looper_parts::gridKnob(122.687f, 116.050f),
        looper_parts::knob(143.488f, 116.050f, "Dry/Wet", 1.f),
        RINDLE_HEAD_KNOBS("Red", 0),
        RINDLE_HEAD_KNOBS("Yellow", 1),
        RINDLE_HEAD_KNOBS("Blue", 2),
        RINDLE_HEAD_KNOBS("Purple", 3),
        looper_parts::in(7.350f, 116.050f, 8.f, "In L"),
        looper_parts::in(17.050f, 116.050f, 8.f, "In R"),
        looper_parts::in(47.302f, 116.050f, 8.f, "Record Trigger"),
        looper_parts::in(102.635f, 116.050f, 8.f, "Clear Trigger"),
        looper_parts::in(155.838f, 116.050f, 8.f, "Dry/Wet CV"),
        looper_parts::out(175.990f, 116.050f, 8.f, "Mix L"),
        looper_parts::out(185.690f, 116.050f, 8.f, "Mix R"),
        RINDLE_HEAD_INPUTS("Red", 0),
        RINDLE_HEAD_INPUTS("Yellow", 1),
        RINDLE_HEAD_INPUTS("Blue", 2),
        RINDLE_HEAD_INPUTS("Purple", 3),
        RINDLE_HEAD_OUTPUTS("Red", 0),
        RINDLE_HEAD_OUTPUTS("Yellow", 1),
        RINDLE_HEAD_OUTPUTS("Blue", 2),
        RINDLE_HEAD_OUTPUTS("Purple", 3),
        looper_parts::menu("Record jack", "Trigger", "Gate"),
        looper_parts::menu("When recording ends", "Plays back", "Keeps overdubbing"),
        looper_parts::menu("Crossfade", "On", "Off"),
        looper_parts::menu("Red Trig mode", "Loop start", "One-shot"),
        looper_parts::menu("Yellow Trig mode", "Loop start", "One-shot"),
        looper_parts::menu("Blue Trig mode", "Loop start", "One-shot"),
        looper_parts::menu("Purple Trig mode", "Loop start", "One-shot"),
        looper_parts::menu("Red Speed V/Oct", "Off", "On"),
        looper_parts::menu("Yellow Speed V/Oct", "Off", "On"),
        looper_parts::menu("Blue Speed V/Oct", "Off", "On"),
        looper_parts::menu("Purple Speed V/Oct", "Off", "On"),
        looper_parts::menu("Red Grid exclude", "Off", "On"),
        looper_parts::menu("Yellow Grid exclude", "Off", "On"),
        looper_parts::menu("Blue Grid exclude", "Off", "On"),
        looper_parts::menu("Purple Grid exclude", "Off", "On"),
        GraphicDisplay{{76.653f, 10.400f, 39.733f, 22.350f, Coords::TopLeft}, "Display"},
    }};
    static constexpr std::array<BypassRoute, 2> bypass_routes{{{0, 0}, {1, 1}}};
};

#undef RINDLE_HEAD_KNOBS
#undef RINDLE_HEAD_INPUTS
#undef RINDLE_HEAD_OUTPUTS

struct SkivInfo : ModuleInfoBase {
    static constexpr std::string_view slug{"Skiv"};
    static constexpr std::string_view description{
        "Stereo RAM looper, one interpolating playhead. Lightweight Rindle."};
    static constexpr uint32_t width_hp = 12;
    static constexpr std::string_view png_filename{"Copperlad/Rindle/Skiv.png"};
    static constexpr std::array<Element, 28> Elements{{
        looper_parts::knob(9.870f, 46.050f, "Size", 1.f),
        looper_parts::knob(23.610f, 46.050f, "Position", 0.5f),
        looper_parts::knob(37.350f, 46.050f, "Speed", 0.75f),
        looper_parts::knob(51.090f, 46.050f, "Jitter", 0.f),
        looper_parts::knob(12.160f, 92.950f, "Dry/Wet", 1.f),
        looper_parts::recordButton(30.480f, 92.950f, 5.f),
        looper_parts::clearButton(48.800f, 92.950f, 5.f),
        looper_parts::overdubSwitch(30.480f, 116.050f, 5.f),
        looper_parts::gridKnob(48.800f, 74.150f),
        looper_parts::in(7.350f, 116.050f, 6.f, "In L"),
        looper_parts::in(17.050f, 116.050f, 6.f, "In R"),
        looper_parts::in(9.870f, 58.000f, 6.f, "Size CV"),
        looper_parts::in(23.610f, 58.000f, 6.f, "Position CV"),
        looper_parts::in(37.350f, 58.000f, 6.f, "Speed CV"),
        looper_parts::in(51.090f, 58.000f, 6.f, "Jitter CV"),
        looper_parts::in(12.160f, 74.150f, 6.f, "Trig"),
        looper_parts::in(30.480f, 74.150f, 6.f, "Jump"),
        looper_parts::in(12.160f, 104.900f, 6.f, "Dry/Wet CV"),
        looper_parts::in(30.480f, 104.900f, 6.f, "Record Trigger"),
        looper_parts::in(48.800f, 104.900f, 6.f, "Clear Trigger"),
        looper_parts::out(43.910f, 116.050f, 6.f, "Out L"),
        looper_parts::out(53.610f, 116.050f, 6.f, "Out R"),
        looper_parts::menu("Record jack", "Trigger", "Gate"),
        looper_parts::menu("When recording ends", "Plays back", "Keeps overdubbing"),
        looper_parts::menu("Crossfade", "On", "Off"),
        looper_parts::menu("Trigger mode", "Loop start", "One-shot"),
        looper_parts::menu("Speed CV V/Oct", "Off", "On"),
        GraphicDisplay{{1.500f, 10.400f, 57.960f, 22.350f, Coords::TopLeft}, "Display"},
    }};
    static constexpr std::array<BypassRoute, 2> bypass_routes{{{0, 0}, {1, 1}}};
};

}  // namespace DevaZazivi
