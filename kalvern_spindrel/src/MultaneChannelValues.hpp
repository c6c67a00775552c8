#pragma once
// The six values one Multane channel stores for its knobs and switches.

struct MultaneChannelValues {
    float length = 32.f;
    float hits = 0.5f;
    float shift = 0.f;
    float variation = 0.f;
    bool reverse = false;
    bool invert = false;

    bool operator==(const MultaneChannelValues&) const = default;
};
