#pragma once
// The "Randomize Filter" submenu: one check item per randomizable value, editing a module's
// randomization mask (a plain word the module reads when it randomizes).
#include <rack.hpp>

#include <cstdint>
#include <vector>

struct SpindrelRandomizeFilterOption {
    const char* name;
    // 32 or more stands for no bit: the item never shows the mark and changes nothing.
    uint8_t bit;
};

void spindrelAppendRandomizeFilterMenu(rack::ui::Menu* menu, unsigned* mask,
                                       const std::vector<SpindrelRandomizeFilterOption>& options);
