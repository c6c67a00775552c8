#pragma once
// Turn a knob value plus its CV contribution into the integers a rhythm plays. Every mapping takes
// the single-precision value to the nearest integer (halves away from zero) first; NaN gives the
// lower bound.

unsigned clampRounded(float x, unsigned lo, unsigned hi);

// 1 to 32 steps.
unsigned spindrelLength(float x);
// `x` is a fraction of the length: 0 to length hits.
unsigned spindrelHitCount(float x, unsigned length);
// 0 to length - 1; the top of the knob range wraps like any other value.
unsigned spindrelShift(float x, unsigned length);
// `x` is a fraction of the row's variations: 0 to count - 1.
unsigned spindrelVariation(float x, unsigned count);
