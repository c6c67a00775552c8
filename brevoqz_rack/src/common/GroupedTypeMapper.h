#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ParameterHooks.h"

// A type-number remapper whose menu order is a fixed list of (type, group) pairs. The stored value
// stays the type number; the position of its pair is its display index.
class GroupedTypeMapper : public ParameterDiscreteIndexRemapper {
  public:
    int remapStreamedIndexToDisplayIndex(int i) const override;
    std::string groupNameAtStreamedIndex(int i) const override;
    bool hasGroupNames() const override { return true; }
    bool sortGroupNames() const override { return false; }
    bool useRemappedOrderingForGroupsIfNotSorted() const override { return true; }
    bool supportsTotalIndexOrdering() const override { return true; }
    std::vector<int> totalIndexOrdering() const override;

    std::vector<std::pair<int, std::string>> entries;
    std::unordered_map<int, int> displayIndexOfType;

  protected:
    // Fills the display order; reports a table that does not cover every type exactly once in count.
    void build(std::vector<std::pair<int, std::string>> order, size_t typeCount);
};
