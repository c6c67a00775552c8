#pragma once
// The delay-tap scope: time running right to left from the newest audio at 94 % of the width, a
// peak waveform of the line's newest audio, each audible tap as a line with a level bar, slice
// bands in slice mode and an input meter; the zoom follows the farthest audible tap.
#include "ferrow/GrainLayout.hpp"

#include <cstdint>
#include <vector>

namespace ferrow {

struct ZoomTuning {
    float shortFit = 0.12f;
    float tapStretch = 1.0f;
    float holdSeconds = 10.0f;
    float rangeSeconds = 10.0f;
    float zoomSeconds = 0.08f;
    float zoomSecondsMoving = 0.2f;
};

class ScopeLayout {
  public:
    struct Tap {
        float distance;
        float gain;
        int32_t index;
        bool sliced;
        float sliceDistance;
        float sliceLength;
        float control;
    };
    struct Input {
        uint32_t generation;
        const int8_t* lo;
        const int8_t* hi;
        int32_t count;
        int32_t span;
        float rate;
        int32_t length;
        Tap taps[8];
        int32_t tapCount;
        bool frozen;
        bool moving;
        bool changed;
        ZoomTuning tuning;
        float tapControl[2];
        float dt;
    };

    ScopeLayout();
    void setSize(float w, float h);
    void clear();
    void trackRange(float lo, float hi, bool smooth, float dt, const ZoomTuning& tuning);
    float tapOutput(const Input& in, float distance, float gain) const;
    float dryOutput(const Input& in) const;
    static int entriesToRead(float view, float farthest, bool all, long span, int limit,
                             const ZoomTuning& tuning);
    void update(const Input& in);

    float width = 1.0f;
    float height = 1.0f;
    float span = 1.0f;
    uint32_t generation = 0;
    bool started = false;
    bool rangeValid = false;
    float rangeLo = 0.0f;
    float rangeHi = 0.0f;
    float loHold = 0.0f;
    float hiHold = 0.0f;
    int32_t dominantSlot = 0;
    float tapTimers[8] = {};
    const ColorScheme* scheme = &kSchemes[0];
    Rgb background{};
    Rgb waveColor{};
    std::vector<Rect> sliceRects;
    std::vector<Rect> waveRects;
    std::vector<Rect> rects;

  private:
    float xOf(float frames) const { return (1.0f - frames / std::max(span, 0.001f)) * 0.94f * width; }
    static float shortestViewFactor(const ZoomTuning& tuning);
    /** Starts over on a new record; true when it did. */
    bool followGeneration(const Input& in);
    /** The view's span, following the taps in use. */
    void zoom(const Input& in, float length, float dt, float rate, bool resetting);
    void layoutWave(const Input& in);
    void layoutTaps(const Input& in);
};

}  // namespace ferrow
