#pragma once
// Gains of filters and tables inside the plug-ins that the check waivers' bounds are made of, each
// the most its block can multiply a signal's peak by. Each is recomputed from the plug-in's own
// taps by the plug-in's tests (brevoqz_rack/tests/check/CheckFactorsTest.cpp), so a factor that no
// longer matches the arithmetic fails there, not in a waiver.
namespace zazivi::runner::factors {

// The decibel table's top, +127 dB: the most any level from -385 dB up reaches, however far
// modulation takes it (past +128 dB the index wraps to the table's far end).
inline constexpr float kDecibelTableTop = 2238721.1f;
// The LFOs' correlated noise's level compensation 1/sqrt(1 - k) at its largest, where k is held
// one float below 1 (1 - k = 2^-24): the 8-bit reciprocal square root estimate there, 4088 (the
// exact 4096 is not reached), and no larger for any k below it.
inline constexpr float kNoiseLevelAtEdge = 4088.f;
// The most a level in decibels reaches through the table's wrap: its index wraps at 512 entries, and
// a level just above -386 dB interpolates from the top entry past entry 0 with a weight of nearly -1,
// nearly twice the top (+133 dB).
inline constexpr float kDecibelMost = 4477373.f;
// The peaking band's impulse response summed in magnitude, at its most over the centres (a fine
// search, float rounding in its recursion included): the Distortion's (25 octaves, the most its
// bandwidth is modulated to) at kDecibelMost, where its edge gain, at half the decibels, lies far
// below unity; the Reverb's (2 octaves) at the table's top, +127 dB, where the edge is the square
// root. Past +128 dB the peak reads the wrapped table's far end and passes next to nothing.
inline constexpr float kDistortionPeakBand = 5735895.f;
inline constexpr float kReverbPeakBand = 2946147.f;
// The 12-tap windowed-sinc read of the delay lines and band-limited edges: the largest sum of a
// row's tap magnitudes.
inline constexpr float kSincRead = 1.17901044f;
// The 8-tap Lanczos read (a = 4) of the Korrel VCO's resampler: the largest sum of a row's tap
// magnitudes, half a sample in.
inline constexpr float kLanczosRead = 1.71873723f;
// The half-band filter (order 12, steep; lane gain 0.5) of the 2x converters: the sums of its
// response's magnitudes on the doubled rate's even and odd samples. Doubling gives at most these
// times the input's peak on even and on odd samples; halving weighs the even samples by the odd
// sum and the odd ones by the even sum, both phases together by their sum.
inline constexpr float kHalfbandEvenPhase = 2.43804077f;
inline constexpr float kHalfbandOddPhase = 2.74658138f;
// The cut filters' biquads at Q 0.707 (the Waveshaper's and the UnisonHelper's), whose frequencies
// reach any design: the most the high-pass passes of its input's peak, toward the lowest
// frequencies, and the most the Nyquist-matched low-pass does, near 0.87 of the Nyquist frequency
// (the sums of their responses' magnitudes).
inline constexpr float kHighPassAnyDesign = 2.4344437f;
inline constexpr float kLowPassAnyDesign = 1.70193355f;
// The VCO's Low Cut (high-pass) and High Cut (Nyquist-matched low-pass) at Q 0.707 and 48 kHz, at
// the ends of their range where each passes the most: 13.75 Hz and 24.9 kHz at the oscillator's
// doubled rate.
inline constexpr float kVcoLowCutSteepest = 2.43317127f;
inline constexpr float kVcoHighCutSteepest = 1.37309564f;
// The same cuts' ring that a retrigger mid-glide may keep, per unit of the cut's input peak: what the
// snapped coefficients could have built from such inputs, the size of their impulse response's ring
// over 1 - r (r the poles' radius), the most over the range (towards its low end for both).
inline constexpr float kVcoLowCutRetriggerRing = 1.99936385f;
inline constexpr float kVcoHighCutRetriggerRing = 1.99855392f;
// Two half-band decimators in a row (order 6), 4x down to the rate, every phase of the fast rate
// weighed: the Distortion's (gentle, then steep) and the Dravik's (both gentle).
inline constexpr float kDistortionDecimators = 3.95406903f;
inline constexpr float kDravikDecimators = 3.32065796f;
// The Kest's 4x path around its shaper (two doubling and two halving half-bands, order 6, gentle):
// the sum over the fast rate's four phases of what doubling gives each and halving weighs it by.
inline constexpr float kKestPath = 2.73100794f;
// The VCO's path at 48 kHz with the Neutral character: the half-band decimator (order 12, steep)
// and the DC blocker, the sum of their joint response's magnitudes.
inline constexpr float kDecimatorAndDcBlocker = 6.03799656f;
// The same path with the Bright character filter in front.
inline constexpr float kBrightDecimatorAndDcBlocker = 15.0078157f;

}  // namespace zazivi::runner::factors
