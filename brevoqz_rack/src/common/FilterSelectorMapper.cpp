#include "FilterSelectorMapper.h"

#include "filters/FilterTypeNames.h"

FilterSelectorMapper::FilterSelectorMapper() {
    build({{0, ""},          {1, "Lowpass"},   {2, "Lowpass"},   {3, "Lowpass"},   {10, "Lowpass"},
           {13, "Lowpass"},  {15, "Lowpass"},  {11, "Lowpass"},  {12, "Lowpass"},  {16, "Lowpass"},
           {28, "Lowpass"},  {6, "Bandpass"},  {23, "Bandpass"}, {22, "Bandpass"}, {19, "Bandpass"},
           {31, "Bandpass"}, {4, "Highpass"},  {5, "Highpass"},  {14, "Highpass"}, {20, "Highpass"},
           {17, "Highpass"}, {29, "Highpass"}, {7, "Notch"},     {24, "Notch"},    {21, "Notch"},
           {18, "Notch"},    {30, "Notch"},    {33, "Multi"},    {26, "Effect"},   {27, "Effect"},
           {32, "Effect"},   {8, "Effect"},    {25, "Effect"},   {9, "Effect"}},
          vlk::filters::num_filter_types);
}

std::string FilterSelectorMapper::nameAtStreamedIndex(int i) const {
    if (i < 0 || i >= vlk::filters::num_filter_types) return "";
    return vlk::filters::filter_menu_names[i];
}
