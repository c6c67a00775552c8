#pragma once
// The parts of a native module's panel, as the module describes them to the host: a table of
// elements in panel order. Positions and sizes are in millimetres from the panel's top-left corner.
// Parameter, input, output and light indices count up in table order within each kind.
#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

namespace DevaZazivi {

enum class Coords : uint8_t { Center, TopLeft };

struct Place {
    float x_mm = 0.f;
    float y_mm = 0.f;
    float width_mm = 0.f;
    float height_mm = 0.f;
    Coords coords = Coords::Center;
};

constexpr unsigned kMaxPositions = 8;
using PositionNames = std::array<std::string_view, kMaxPositions>;

// A knob: its value goes to the module as a fraction 0..1 of its travel.
struct Knob {
    Place place{};
    std::string_view name{};
    float default_value = 0.5f;
    float min_value = 0.f;
    float max_value = 1.f;
    float display_mult = 1.f;
    std::string_view units{};
    float min_angle = -135.f;
    float max_angle = 135.f;
    std::string_view image{};
};

// A knob that stops at named positions; the module gets position / (num_pos - 1).
struct KnobSnapped {
    Place place{};
    std::string_view name{};
    unsigned default_pos = 0;
    unsigned num_pos = 2;
    PositionNames pos_names{};
    float min_angle = -135.f;
    float max_angle = 135.f;
    std::string_view image{};
};

// A switch drawn with one image per position; the module gets position / (num_pos - 1).
struct SwitchImage {
    Place place{};
    std::string_view name{};
    unsigned default_pos = 0;
    unsigned num_pos = 2;
    PositionNames pos_names{};
    PositionNames frames{};
};

// A momentary button: 1 while held, else 0.
struct Button {
    Place place{};
    std::string_view name{};
    std::string_view image{};
    std::string_view pressed_image{};
};

// A momentary button with a light of its own (one parameter and one light).
struct LitButton {
    Place place{};
    std::string_view name{};
    std::string_view image{};
    std::string_view pressed_image{};
    uint16_t color_rgb565 = 0xF800;
};

struct JackInput {
    Place place{};
    std::string_view name{};
    std::string_view image{};
};

struct JackOutput {
    Place place{};
    std::string_view name{};
    std::string_view image{};
};

struct Light {
    Place place{};
    std::string_view name{};
    uint16_t color_rgb565 = 0xF800;
};

// A setting of the module's menu, not on the panel; the module gets choice / (num_choices - 1).
struct MenuChoice {
    std::string_view name{};
    unsigned default_choice = 0;
    unsigned num_choices = 2;
    PositionNames choice_names{};
};

// A pixel display the module draws into; its light index is the display id.
struct GraphicDisplay {
    Place place{};
    std::string_view name{};
};

using Element = std::variant<Knob, KnobSnapped, SwitchImage, Button, LitButton, JackInput, JackOutput, Light,
                             MenuChoice, GraphicDisplay>;

struct BypassRoute {
    uint8_t input_id = 0;
    uint8_t output_id = 0;
};

namespace ElementCount {

struct Counts {
    uint8_t num_params = 0;
    uint8_t num_lights = 0;
    uint8_t num_inputs = 0;
    uint8_t num_outputs = 0;
};

// The element's index within each kind; kNone where the element has none of that kind.
struct Indices {
    static constexpr uint8_t kNone = 0xFF;
    uint8_t param_idx = kNone;
    uint8_t light_idx = kNone;
    uint8_t input_idx = kNone;
    uint8_t output_idx = kNone;
};

constexpr Counts count(const Element& element) {
    struct Visitor {
        constexpr Counts operator()(const Knob&) const { return {1, 0, 0, 0}; }
        constexpr Counts operator()(const KnobSnapped&) const { return {1, 0, 0, 0}; }
        constexpr Counts operator()(const SwitchImage&) const { return {1, 0, 0, 0}; }
        constexpr Counts operator()(const Button&) const { return {1, 0, 0, 0}; }
        constexpr Counts operator()(const LitButton&) const { return {1, 1, 0, 0}; }
        constexpr Counts operator()(const JackInput&) const { return {0, 0, 1, 0}; }
        constexpr Counts operator()(const JackOutput&) const { return {0, 0, 0, 1}; }
        constexpr Counts operator()(const Light&) const { return {0, 1, 0, 0}; }
        constexpr Counts operator()(const MenuChoice&) const { return {1, 0, 0, 0}; }
        constexpr Counts operator()(const GraphicDisplay&) const { return {0, 1, 0, 0}; }
    };
    return std::visit(Visitor{}, element);
}

template <size_t N>
constexpr Counts totals(const std::array<Element, N>& elements) {
    Counts sum;
    for (const auto& e : elements) {
        Counts c = count(e);
        sum.num_params = uint8_t(sum.num_params + c.num_params);
        sum.num_lights = uint8_t(sum.num_lights + c.num_lights);
        sum.num_inputs = uint8_t(sum.num_inputs + c.num_inputs);
        sum.num_outputs = uint8_t(sum.num_outputs + c.num_outputs);
    }
    return sum;
}

template <size_t N>
constexpr std::array<Indices, N> indices(const std::array<Element, N>& elements) {
    std::array<Indices, N> out{};
    Counts next;
    for (size_t i = 0; i < N; ++i) {
        Counts c = count(elements[i]);
        if (c.num_params) out[i].param_idx = next.num_params++;
        if (c.num_lights) out[i].light_idx = next.num_lights++;
        if (c.num_inputs) out[i].input_idx = next.num_inputs++;
        if (c.num_outputs) out[i].output_idx = next.num_outputs++;
    }
    return out;
}

}  // namespace ElementCount

// Name of any element.
constexpr std::string_view elementName(const Element& element) {
    return std::visit([](const auto& e) { return e.name; }, element);
}

}  // namespace DevaZazivi
