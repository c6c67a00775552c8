// Sample-rate values, the lookup tables built from them, and the pitch, decibel, waveshape and
// envelope-rate lookups the audio thread calls.
#include <algorithm>
#include <cmath>
#include <limits>

#include "BrevoStorage.h"
#include "waveshapers/WaveshaperTables.h"

namespace {
constexpr float kTopIndex = 511.9999f;  // three float steps below 512
constexpr float kBottomIndex = 0.0001f;

// Limits a table position; a NaN (a broken modulation upstream) reads the bottom entry instead of
// turning into an index outside the table.
inline float tableIndex(float y, float lo) {
    return std::max(lo, std::min(y, kTopIndex));
}

// y where it converts to an int, else a value that truncates to the same low bits of a 512-entry
// index with the same fraction: a float that large is a whole number whose remainder is exact. One
// that is not finite reads entry 0, as the clamped lookups read their bottom entry for a NaN.
inline float wrappable(float y) {
    constexpr float kIntRange = 2147483648.f;  // 2^31
    if (std::fabs(y) < kIntRange) return y;
    return std::isfinite(y) ? std::fmod(y, 512.f) : 0.f;
}
}  // namespace

void BrevoStorage::setSamplerate(float sr) {
    Tunings::Scale scale = currentScale;
    const bool wasStandard = tuningIsStandard;
    sampleRate = sr;
    sampleRateInv = 1.f / sr;
    sampleRateDouble = sr;
    sampleRateDoubleInv = 1.0 / sr;
    sampleRateOversampled = 2.0 * sr;
    sampleRateOversampledInv = 1.0 / (2.0 * sr);
    init_tables();
    if (!wasStandard) {
        currentScale = scale;
        tuningIsStandard = false;
        scaleIsStandard = false;
        resetToCurrentScaleAndMapping();
    }
}

void BrevoStorage::init_tables() {
    tuningIsStandard = true;
    for (int i = 0; i < tableSize; ++i) {
        dbTable[i] = std::pow(10.f, static_cast<float>(i - 384) * 0.05f);
        const double E = std::pow(2.0, (i - 256) / 16.0);
        const double period = sampleRateOversampled * E * 0.0625;
        envelopeLowpassTable[i] = static_cast<float>(1.0 - std::exp(-6.907755374908447 / period));
        envelopeRateTable[i] = static_cast<float>(1.0 / period);
        logCurveTable[i] = static_cast<float>(std::log2(1.0 + 10.0 * i / 512.0) / 3.4594316482543945);

        const float p = std::pow(2.f, static_cast<float>(i - 256) * 0.083333336f);
        const double angle = 2.0 * M_PI * std::min(440.0 * p * sampleRateOversampledInv, 0.5);
        pitchTable[i] = pitch12Table[i] = p;
        pitchInvTable[i] = pitchInv12Table[i] = 1.f / p;
        omegaSinTable[i] = omegaSin12Table[i] = static_cast<float>(std::sin(angle));
        omegaCosTable[i] = omegaCos12Table[i] = static_cast<float>(std::cos(angle));
    }
    for (int k = 0; k < tableSize; ++k) logCurveFallingTable[k] = 1.f - logCurveTable[511 - k];
    for (int j = 0; j < centsTableSize; ++j) {
        centsTable[j] = static_cast<float>(std::pow(2.0, j / 12000.0));
        centsInvTable[j] = static_cast<float>(std::pow(2.0, -j / 12000.0));
    }
    vuFalloff = static_cast<float>(std::exp(-2.0 * M_PI * 60.0 * sampleRateInv));
}

float BrevoStorage::note_to_pitch(float x) const {
    if (!tuningIsStandard && tuningApplicationMode != 1) {
        // The top entry has no upper neighbour: it blends with itself, not with entry 0.
        float y = tableIndex(x + 256.f, 0.f);
        int i = static_cast<int>(y);
        float w = y - i;
        return (1.f - w) * pitchTable[i] + w * pitchTable[std::min(i + 1, tableSize - 1)];
    }
    return note_to_pitch_ignoring_tuning(x);
}

float BrevoStorage::note_to_pitch_inv(float x) const {
    if (!tuningIsStandard && tuningApplicationMode != 1) {
        float y = tableIndex(x + 256.f, 0.f);
        int i = static_cast<int>(y);
        float w = y - i;
        return (1.f - w) * pitchInvTable[i] + w * pitchInvTable[std::min(i + 1, tableSize - 1)];
    }
    return note_to_pitch_inv_ignoring_tuning(x);
}

float BrevoStorage::note_to_pitch_ignoring_tuning(float x) const {
    float y = tableIndex(x + 256.f, kBottomIndex);
    int i = static_cast<int>(y);
    float c = (y - i) * 1000.f;
    int k = static_cast<int>(c);
    float v = c - k;
    return pitch12Table[i] * ((1.f - v) * centsTable[k] + v * centsTable[k + 1]);
}

float BrevoStorage::note_to_pitch_inv_ignoring_tuning(float x) const {
    float y = tableIndex(x + 256.f, 0.f);
    int i = static_cast<int>(y);
    float c = (y - i) * 1000.f;
    int k = static_cast<int>(c);
    float v = c - k;
    return pitchInv12Table[i] * ((1.f - v) * centsInvTable[k] + v * centsInvTable[k + 1]);
}

void BrevoStorage::note_to_omega_ignoring_tuning(float x, float& sinu, float& cosi, float) const {
    float y = tableIndex(x + 256.f, 0.f);
    int i = static_cast<int>(y);
    float w = y - i;
    int j = std::min(i + 1, tableSize - 1);  // the top entry blends with itself, not with entry 0
    sinu = (1.f - w) * omegaSin12Table[i] + w * omegaSin12Table[j];
    cosi = (1.f - w) * omegaCos12Table[i] + w * omegaCos12Table[j];
}

float BrevoStorage::db_to_linear(float x) const {
    // No clamp: the index wraps at the table's 512 entries (its low 9 bits), so a level far past
    // either end reads an entry from the other side of the table.
    const float y = x + 384.f;
    const float r = wrappable(y);
    const int i = static_cast<int>(r);
    const float w = r - static_cast<float>(i);
    return (1.f - w) * dbTable[i & (tableSize - 1)] + w * dbTable[(i + 1) & (tableSize - 1)];
}

float BrevoStorage::lookup_waveshape(int type, float x) const {
    return vlk::waveshapers::shapeFrom(vlk::waveshapers::shapeTable(type), x);
}

float BrevoStorage::lookup_waveshape_warp(int type, float x) const {
    const float* T = vlk::waveshapers::shapeTable(type);
    float y = 256.f * x + 512.f;
    int i = static_cast<int>(y);
    float w = y - i;
    return (1.f - w) * T[i & 1023] + w * T[(i + 1) & 1023];
}

float BrevoStorage::envelope_rate_linear(float x) const {
    float y = 16.f * x + 256.f;
    int i = static_cast<int>(y);
    float w = y - i;
    return (1.f - w) * envelopeRateTable[i & 511] + w * envelopeRateTable[(i + 1) & 511];
}

float BrevoStorage::envelope_rate_linear_nowrap(float x) const {
    float y = 16.f * x + 256.f;
    // The segment is chosen before the position becomes an integer: a float beyond int's range, or
    // no number at all, has none.
    const int i = y >= 510.f ? 510 : (y > 0.f ? static_cast<int>(y) : 0);
    float w = y - i;
    const float rate = (1.f - w) * envelopeRateTable[i] + w * envelopeRateTable[i + 1];
    if (rate > 0.f) return rate;
    // Past the longest time the end segment falls through zero: a stage or cycle modulated that far,
    // or to no number, keeps the table's slowest rate rather than running backwards. Past the
    // shortest it is over at once, also where the extrapolation itself has no value (an infinitely
    // short time).
    return y < 0.f ? std::numeric_limits<float>::max() : envelopeRateTable[511];
}

bool BrevoStorage::resetToCurrentScaleAndMapping() {
    try {
        Tunings::Tuning t(currentScale, currentMapping, false);
        Tunings::Tuning filled = t;
        // Unmapped keys take the pitch between their nearest mapped neighbours; a key with a mapped
        // neighbour on one side only has nothing to interpolate toward and takes that one's pitch.
        for (int i = 1; i < Tunings::Tuning::N - 1; ++i) {
            if (t.scale_position_table[i] >= 0) continue;
            int lo = i - 1, hi = i + 1;
            while (lo >= 0 && t.scale_position_table[lo] < 0) --lo;
            while (hi < Tunings::Tuning::N && t.scale_position_table[hi] < 0) ++hi;
            double value;
            if (lo >= 0 && hi < Tunings::Tuning::N) {
                float f = static_cast<float>(i - lo) / static_cast<float>(hi - lo);
                value = std::fma(t.log_pitch_table[hi], static_cast<double>(f),
                                 t.log_pitch_table[lo] * (1.0 - static_cast<double>(f)));
            } else if (lo >= 0) {
                value = t.log_pitch_table[lo];
            } else if (hi < Tunings::Tuning::N) {
                value = t.log_pitch_table[hi];
            } else {
                continue;
            }
            filled.log_pitch_table[i] = value;
            filled.pitch_table[i] = std::pow(2.0, value);
        }
        currentTuning = filled;
    } catch (const Tunings::TuningError& e) {
        retuneTo12TETScaleC261Mapping();
        reportError(e.what(), "SCL/KBM Error - Resetting to standard", GENERAL_ERROR, true);
    }

    const Tunings::Tuning* source = &currentTuning;
    if (tuningApplicationMode == 1) {
        tuningPitch = 32.f;
        tuningPitchInv = 0.03125f;
        source = &standardTuning;
    } else {
        tuningPitch = static_cast<float>(currentMapping.tuning_frequency / Tunings::MIDI_0_FREQ);
        tuningPitchInv = 1.f / tuningPitch;
    }
    for (int i = 0; i < tableSize; ++i) {
        float p = static_cast<float>(source->pitch_table[i]);
        pitchTable[i] = p;
        pitchInvTable[i] = 1.f / p;
        float hz = p * 440.f;
        double w = sampleRateOversampledInv * hz;
        double angle = 2.0 * M_PI * std::min(w, 0.5);
        omegaSinTable[i] = static_cast<float>(std::sin(angle));
        omegaCosTable[i] = static_cast<float>(std::cos(angle));
    }
    return true;
}

void BrevoStorage::retuneTo12TETScaleC261Mapping() {
    currentScale = Tunings::evenTemperament12NoteScale();
    currentMapping = Tunings::KeyboardMapping();
    tuningIsStandard = true;
    scaleIsStandard = true;
    mappingIsStandard = true;
    resetToCurrentScaleAndMapping();
    init_tables();
}
