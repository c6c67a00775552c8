#include "GroupedTypeMapper.h"

#include <iostream>

void GroupedTypeMapper::build(std::vector<std::pair<int, std::string>> order, size_t typeCount) {
    entries = std::move(order);
    for (size_t k = 0; k < entries.size(); ++k) displayIndexOfType[entries[k].first] = static_cast<int>(k);
    if (entries.size() != typeCount) std::cout << "BAD MAPPING TYPES" << std::endl;
}

int GroupedTypeMapper::remapStreamedIndexToDisplayIndex(int i) const {
    auto it = displayIndexOfType.find(i);
    return it == displayIndexOfType.end() ? -1 : it->second;
}

std::string GroupedTypeMapper::groupNameAtStreamedIndex(int i) const {
    const int d = remapStreamedIndexToDisplayIndex(i);
    if (d < 0) return "";
    return entries[d].second;
}

std::vector<int> GroupedTypeMapper::totalIndexOrdering() const {
    std::vector<int> res;
    res.reserve(entries.size());
    for (const auto& e : entries) res.push_back(e.first);
    return res;
}
