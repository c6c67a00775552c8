#include "MultaneVariationQuantity.hpp"

#include "MultaneModule.hpp"
#include "NearEvenRhythms.hpp"
#include "SpindrelKnobMapping.hpp"

unsigned MultaneVariationQuantity::rowCount() {
    const unsigned length = knobInputs->readLength();
    return spindrelNearEvenRhythmCount(length, knobInputs->readHits(length));
}

float MultaneVariationQuantity::variationCV() {
    auto* multane = dynamic_cast<Kalvern_Spindrel_Multane*>(module);
    return multane ? multane->readVariationCV() : 0.f;
}

unsigned MultaneVariationQuantity::readPlayed(float knobValue) {
    return spindrelVariation(knobValue + variationCV(), rowCount()) + 1;
}

float MultaneVariationQuantity::readKnobValue(unsigned played) {
    const unsigned count = rowCount();
    if (count <= 1) return getValue();
    const unsigned index = played == 0 ? 0 : played - 1;
    return static_cast<float>(index) / static_cast<float>(count - 1) - variationCV();
}

std::string MultaneVariationQuantity::formatPlayed(unsigned played) {
    return std::to_string(played) + " / " + std::to_string(rowCount());
}
