#include "SpindrelRandomizeFilterMenu.hpp"

void spindrelAppendRandomizeFilterMenu(rack::ui::Menu* menu, unsigned* mask,
                                       const std::vector<SpindrelRandomizeFilterOption>& options) {
    menu->addChild(rack::createSubmenuItem("Randomize Filter", "", [mask, options](rack::ui::Menu* sub) {
        sub->addChild(rack::createMenuLabel("Parameters that are randomized"));
        for (const SpindrelRandomizeFilterOption& option : options) {
            const uint8_t bit = option.bit;
            sub->addChild(rack::createCheckMenuItem(
                option.name, "", [mask, bit] { return bit < 32 && (*mask >> bit & 1u); },
                [mask, bit] {
                    if (bit < 32) *mask ^= 1u << bit;
                }));
        }
    }));
}
