#pragma once

#include "GroupedTypeMapper.h"

// Menu order of the 34 filter types: "Off", then the families lowpass, bandpass, highpass, notch,
// multi and effect.
class FilterSelectorMapper : public GroupedTypeMapper {
  public:
    FilterSelectorMapper();
    std::string nameAtStreamedIndex(int i) const override;
};
