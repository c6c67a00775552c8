#pragma once
// Draws a loop engine into a display's pixels: the waveform (redrawn only on change) and one lane
// per playhead with its window and play position.
#include "loopers/LoopEngine.hpp"

#include <cstdint>

namespace rindle {

struct HeadColor {
    uint8_t r, g, b;
    const char* name;
};

inline constexpr HeadColor kHeadColors[4] = {
    {255, 59, 48, "Red"}, {255, 247, 10, "Yellow"}, {63, 140, 255, "Blue"}, {255, 90, 240, "Purple"}};

}  // namespace rindle

using PackFn = uint32_t (*)(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

struct LoopWaveformRenderer {
    static void renderWaveform(uint32_t* pixels, int width, int height, const LoopEngine& engine,
                               PackFn pack);
    static void renderLanes(uint32_t* pixels, int width, int lanesHeight, int laneHeight,
                            const LoopEngine& engine, PackFn pack);
    static void drawGridBars(uint32_t* pixels, int width, int height, int divisions, PackFn pack);
};
