#pragma once
// Context-menu builders for the beat and end-of-cycle modes of a module.
#include <rack.hpp>

#include "BeatGenerator.hpp"
#include "EOCGenerator.hpp"

struct BeatWidget {
    // Null when the panel shows no module; the menu then offers nothing.
    BeatMode* mode = nullptr;
    void appendContextMenu(rack::ui::Menu* menu);
};

struct EOCWidget {
    EOCMode* mode = nullptr;
    void appendContextMenu(rack::ui::Menu* menu);
};
