#pragma once
// Beat lookup in the near-even rhythm tables. The lookups check nothing: callers keep
// 1 <= length <= 32, hits <= length, variation < row count, shift < length and step < length
// (the knob mapping produces values in these ranges).

unsigned spindrelNearEvenRhythmCount(unsigned length, unsigned hits);

// Whether `step` is a hit of the variation, delayed by `shift` steps.
bool spindrelNearEvenBeat(unsigned length, unsigned hits, unsigned variation, unsigned shift, unsigned step);

// Variation 0 (the Euclidean rhythm), delayed by `shift`, exclusive-or `invert`.
bool spindrelEuclideanBeat(unsigned length, unsigned hits, unsigned shift, unsigned step, bool invert);
