#pragma once
// What the owner asks of the granular processor each block, then the fields the processor derives
// from them for its players.
namespace grainfx {

struct Parameters {
    float position;
    float size;
    float pitch;  // semitones
    float density;
    float texture;
    float dry_wet;
    float stereo_spread;
    float feedback;
    float reverb;
    bool freeze;
    bool trigger;
    bool gate;

    struct Granular {
        float overlap;
        float window_shape;
        bool use_deterministic_seed;
    } granular;

    struct Spectral {
        float quantization;
        float refresh_rate;
        float phase_randomization;
        float warp;
    } spectral;
};

}  // namespace grainfx
