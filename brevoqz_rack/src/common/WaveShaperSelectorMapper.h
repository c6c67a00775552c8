#pragma once

#include "GroupedTypeMapper.h"

// Menu order of the 43 waveshaper types, grouped by family.
class WaveShaperSelectorMapper : public GroupedTypeMapper {
  public:
    WaveShaperSelectorMapper();
    std::string nameAtStreamedIndex(int i) const override;
};
