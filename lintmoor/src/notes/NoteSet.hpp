#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lintmoor {

// A set of pitch classes: bit k stands for pitch class k (bit 0 = C ... bit 11 = B); bits 12-15 are
// always 0, and 0 is the empty set.
using NoteMask = uint16_t;

constexpr int PITCH_CLASSES = 12;

// A named interval set: semitones above the root, ascending, starting with 0.
struct NoteSet {
    const char* name;
    std::vector<int> intervals;
};

extern const char* const NOTE_NAMES[PITCH_CLASSES];
extern const bool IS_BLACK[PITCH_CLASSES];
// C major: the notes every step of the quantizer sequencer starts with.
extern const bool DEFAULT_SCALE[PITCH_CLASSES];

extern const std::vector<NoteSet> CHORDS;
extern const std::vector<NoteSet> SCALES;

// Mask of twelve note switch values: bit k is set when value k is above 0.5.
NoteMask stepMask(const float* switchValues);
// Mask of a note set played on `root` (0-11).
NoteMask noteMask(const NoteSet& set, int root);
// Names of the set bits from C up, separated by blanks; "none" for the empty mask.
std::string noteList(NoteMask mask);
// The enabled pitch nearest to `v` (volts at 1 V/octave); a tie goes to the lower note and an empty
// mask lets `v` through.
float quantize(float v, NoteMask mask);

}  // namespace lintmoor
