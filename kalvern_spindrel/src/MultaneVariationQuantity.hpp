#pragma once
// The Variation knob's quantity: shows and takes the played variation counted from 1 (the most
// even rhythm), over the number of variations of the active channel's played row.
#include "SpindrelPlayedQuantity.hpp"

struct MultaneVariationQuantity : SpindrelPlayedQuantity {
    unsigned readPlayed(float knobValue) override;
    float readKnobValue(unsigned played) override;
    // "3 / 7".
    std::string formatPlayed(unsigned played) override;

  private:
    unsigned rowCount();
    float variationCV();
};
