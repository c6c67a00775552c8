#include "WaveShaperSelectorMapper.h"

#include "waveshapers/WaveshaperTypeNames.h"

WaveShaperSelectorMapper::WaveShaperSelectorMapper() {
    build({{0, ""},
           {1, "Saturator"},
           {40, "Saturator"},
           {2, "Saturator"},
           {3, "Saturator"},
           {41, "Saturator"},
           {4, "Effect"},
           {5, "Effect"},
           {6, "Harmonic"},
           {7, "Harmonic"},
           {8, "Harmonic"},
           {9, "Harmonic"},
           {17, "Harmonic"},
           {18, "Harmonic"},
           {19, "Harmonic"},
           {20, "Harmonic"},
           {21, "Harmonic"},
           {22, "Harmonic"},
           {23, "Harmonic"},
           {10, "Rectifiers"},
           {11, "Rectifiers"},
           {12, "Rectifiers"},
           {13, "Rectifiers"},
           {42, "Wavefolder"},
           {14, "Wavefolder"},
           {15, "Wavefolder"},
           {16, "Wavefolder"},
           {24, "Fuzz"},
           {26, "Fuzz"},
           {27, "Fuzz"},
           {25, "Fuzz"},
           {28, "Fuzz"},
           {29, "Trigonometric"},
           {30, "Trigonometric"},
           {31, "Trigonometric"},
           {32, "Trigonometric"},
           {33, "Trigonometric"},
           {34, "Trigonometric"},
           {35, "Trigonometric"},
           {36, "Trigonometric"},
           {37, "Trigonometric"},
           {38, "Trigonometric"},
           {39, "Trigonometric"}},
          vlk::waveshapers::num_waveshaper_types);
}

std::string WaveShaperSelectorMapper::nameAtStreamedIndex(int i) const {
    if (i < 0 || i >= vlk::waveshapers::num_waveshaper_types) return "";
    return vlk::waveshapers::wst_names[i];
}
