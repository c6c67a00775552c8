#include "notes/NoteSet.hpp"

#include <cmath>
#include <limits>

namespace lintmoor {

const char* const NOTE_NAMES[PITCH_CLASSES] = {"C",  "C#", "D",  "D#", "E",  "F",
                                               "F#", "G",  "G#", "A",  "A#", "B"};
const bool IS_BLACK[PITCH_CLASSES] = {false, true,  false, true,  false, false,
                                      true,  false, true,  false, true,  false};
const bool DEFAULT_SCALE[PITCH_CLASSES] = {true,  false, true,  false, true,  true,
                                           false, true,  false, true,  false, true};

const std::vector<NoteSet> CHORDS = {
    {"Major", {0, 4, 7}},       {"Minor", {0, 3, 7}},
    {"Diminished", {0, 3, 6}},  {"Augmented", {0, 4, 8}},
    {"Sus2", {0, 2, 7}},        {"Sus4", {0, 5, 7}},
    {"7", {0, 4, 7, 10}},       {"Major 7", {0, 4, 7, 11}},
    {"Minor 7", {0, 3, 7, 10}}, {"Minor 7 flat 5", {0, 3, 6, 10}},
};

const std::vector<NoteSet> SCALES = {
    {"Major", {0, 2, 4, 5, 7, 9, 11}},          {"Natural minor", {0, 2, 3, 5, 7, 8, 10}},
    {"Harmonic minor", {0, 2, 3, 5, 7, 8, 11}}, {"Dorian", {0, 2, 3, 5, 7, 9, 10}},
    {"Mixolydian", {0, 2, 4, 5, 7, 9, 10}},     {"Major pentatonic", {0, 2, 4, 7, 9}},
    {"Minor pentatonic", {0, 3, 5, 7, 10}},     {"Blues", {0, 3, 5, 6, 7, 10}},
};

NoteMask stepMask(const float* switchValues) {
    NoteMask mask = 0;
    for (int k = 0; k < PITCH_CLASSES; ++k) {
        if (switchValues[k] > 0.5f) mask = NoteMask(mask | (1u << k));
    }
    return mask;
}

NoteMask noteMask(const NoteSet& set, int root) {
    NoteMask mask = 0;
    for (int interval : set.intervals) mask = NoteMask(mask | (1u << ((root + interval) % PITCH_CLASSES)));
    return mask;
}

std::string noteList(NoteMask mask) {
    if (mask == 0) return "none";
    std::string text;
    for (int k = 0; k < PITCH_CLASSES; ++k) {
        if (!(mask & (1u << k))) continue;
        if (!text.empty()) text += ' ';
        text += NOTE_NAMES[k];
    }
    return text;
}

float quantize(float v, NoteMask mask) {
    // A NaN or infinite voltage has no nearest note: it passes through like an empty mask.
    if (mask == 0 || !std::isfinite(v)) return v;
    const float s = v * 12.f;
    // Bounded before the int conversion (far beyond any real voltage) so the octave arithmetic
    // below cannot overflow.
    constexpr float OCTAVE_LIMIT = 1e6f;
    const int octave = int(std::fmax(std::fmin(std::floor(s / 12.f), OCTAVE_LIMIT), -OCTAVE_LIMIT));
    float best = 0.f;
    float bestDistance = std::numeric_limits<float>::infinity();
    // The nearest enabled note always lies within one octave either side of the input's octave.
    for (int j = octave - 1; j <= octave + 1; ++j) {
        for (int k = 0; k < PITCH_CLASSES; ++k) {
            if (!(mask & (1u << k))) continue;
            const float candidate = std::fma(float(j), 12.f, float(k));
            const float distance = std::fabs(s - candidate);
            // Only a strictly closer note replaces the best, so ties go to the lower one.
            if (distance < bestDistance) {
                best = candidate;
                bestDistance = distance;
            }
        }
    }
    return best / 12.f;
}

}  // namespace lintmoor
