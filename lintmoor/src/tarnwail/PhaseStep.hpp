#pragma once

namespace lintmoor {

// Frequency of a 0 V pitch (middle C), Hz.
constexpr float PITCH_REFERENCE_HZ = 261.6256f;

// 2^p for p in [-8, 8] by a fifth-order polynomial on the fraction and the exponent bits of a float.
float fastExp2(float p);

// Phase increment per sample of a voice at `pitch` volts (1 V/octave around middle C): the pitch is
// held within +/-8 V and the frequency within 1 Hz and 0.45 x the sample rate.
float phaseStep(float pitch, float sampleRate, float sampleTime);

}  // namespace lintmoor
