#pragma once
// The grain cloud: the whole delay memory left to right with the write position sweeping across,
// a peak overview band in the middle and each grain as a span in rows above (pitch at or above
// unison) or below the band, with a block at its playback position.
#include "ferrow/FerrowColors.hpp"
#include "granular/host/GrainCapture.hpp"

#include <cstdint>
#include <vector>

namespace ferrow {

struct Rect {
    float x, y, w, h;
    Rgb color;
};

class GrainLayout {
  public:
    struct Grain {
        uint32_t serial;
        int32_t slot;
        float rate;
        float length;
        float pan;
        float x;
        float w;
        int32_t side;
        int32_t row;
        float progress;
        float level;
        bool ghost;
        float fade;
    };
    struct Input {
        uint32_t generation;
        const int8_t* overviewLo;
        const int8_t* overviewHi;
        const copperlad_rivor::GrainLiveFrame* frame;
        const copperlad_rivor::GrainStartEvent* events;
        int32_t eventCount;
        float dt;
    };

    static constexpr size_t kMaxGrains = 64;

    GrainLayout();
    void clear();
    void setSize(float w, float h);
    float rowY(int side, int row) const;
    void chooseRow(float rate, float x, float w, int* side, int* row) const;
    static Rgb panColor(float pan, const ColorScheme& scheme);
    void birth(const copperlad_rivor::GrainStartEvent& event, const copperlad_rivor::GrainLiveFrame& frame);
    void addSpan(float x, float w, float y, float h, Rgb color);
    void build(const Input& input);
    void update(const Input& input);

    float width = 1.0f;
    float height = 1.0f;
    int32_t rows = 12;
    uint32_t generation = 0;
    bool started = false;
    std::vector<Grain> grains;
    const ColorScheme* scheme = &kSchemes[0];
    Rgb background{};
    Rgb overviewColor{};
    std::vector<Rect> overviewRects;
    std::vector<Rect> rects;

  private:
    float boxHeight() const;  // S: the height of a 16:9 box that fits
};

}  // namespace ferrow
