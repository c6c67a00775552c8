#pragma once
// A multi-segment envelope shape of one LFO: up to 128 segments and the timing cache that
// Brevo::MSEG::rebuildCache derives from them. Default-constructed with the patch's initial values.
#include <cstdint>

struct MSEGStorage {
    static constexpr int max_msegs = 128;

    enum SegmentType : uint8_t {
        CONSTANT = 0,
        CURVED_RAMP = 1,
        QUAD_BEZIER = 2,
        SCURVE = 3,
        SINE = 4,
        STAIRS = 5,
        BROWNIAN = 6,
        SQUARE = 7,
        TRIANGLE = 8,
        HOLD = 9,
        SAWTOOTH = 10,
        BUMP = 12,
        CONSTANT_B = 11,
        SMOOTH_STAIRS = 13,
    };

    struct segment {
        float duration{0.f};
        float dragDuration{0.f};
        float v0{0.f};
        float dragv0{0.f};
        float nv1{0.f};
        float dragv1{0.f};
        float cpduration{0.5f};
        float cpv{0.f};
        float dragcpv{0.f};
        float dragcpratio{0.5f};  // cache: (cpv - v0) / (nv1 - v0)
        bool useDeform{true};
        bool invertDeform{false};
        bool retriggerFEG{false};
        bool retriggerAEG{false};
        uint8_t type{0};
    };

    uint8_t endpointMode{2};  // 1: the last segment ends where the first starts
    uint8_t editMode{0};      // 0 envelope (free length), 1 LFO (length 1, time wraps)
    uint8_t loopMode{2};      // 1 one shot, 2 loop, 3 gated loop
    int loopStart{-1};
    int loopEnd{-1};
    int n_activeSegments{0};
    segment segments[max_msegs]{};

    float totalDuration{0.f};
    float segmentStart[max_msegs]{};
    float segmentEnd[max_msegs]{};
    float durationToLoopEnd{0.f};
    float durationLoopStartToLoopEnd{0.f};
    float envelopeModeDuration{-1.f};
    float envelopeModeNV1{-2.f};

    float hSnapDefault{0.25f};
    float vSnapDefault{0.125f};
    float hSnap{0.f};
    float vSnap{0.f};
    float axisStart{-1.f};
    float axisWidth{-1.f};
};
