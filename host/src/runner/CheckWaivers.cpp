#include "CheckWaivers.hpp"

#include "CheckFactors.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace zazivi::runner {

namespace {

using namespace factors;

// A BrevoQZRack module's outputs give an engine unit as 5 V.
constexpr float kVoltsPerUnit = 5.f;

// Four channels of +-10 V summed into one effect, in engine units (an FX module's monophonic input).
constexpr float kSummedChannels = 4.f * 10.f / kVoltsPerUnit;

// A 0..1 knob with four modulation inputs of +-10 V at full depth spans -4..5: each input adds its
// depth times a tenth of its voltage times the knob's range, summed as they come and not held.
constexpr float kModulatedKnobTop = 1.f + 4.f;

// What a loop that passes at most `turn` of its signal a turn rings a steady tone up to.
constexpr float ringUp(float turn) {
    return 1.f / (1.f - turn);
}

// The Ring Modulator's voices summed on a side at 16 voices, its most: pans summing to n / 2 times
// the unison gain 0.4 + 0.6 / sqrt(n).
constexpr float kRingVoiceSum = (0.4f + 0.6f / 4.f) * 16.f / 2.f;

// The VCO's low and high cuts in a row: each passes at most its steepest design's gain times its
// input's peak, plus the ring a retrigger mid-glide may keep (what the snapped coefficients could
// have built from inputs within that peak).
constexpr float kVcoCutsAfterRetrigger =
    (kVcoLowCutSteepest + kVcoLowCutRetriggerRing) * (kVcoHighCutSteepest + kVcoHighCutRetriggerRing);

// The LFOs' noise correlation is held within +-this, the float just below 1.
constexpr float kNoiseCorrelationEdge = 0.99999994f;

// The largest size of the output cubic (1.5 - 0.5 o^2) o for |o| up to `o`, past 1.73, where it folds.
constexpr float foldedCubic(float o) {
    return 0.5f * o * o * o - 1.5f * o;
}

// The Bright character filter's one-zero lift at `rate`: (1 + f) / (1 - f), f = (1 - 10000 / rate)^2.
constexpr float brightLift(float rate) {
    const float d = 1.f - 10000.f / rate;
    return (1.f + d * d) / (1.f - d * d);
}

// The wavetable VCOs' "flags" key, which both models save alike.
constexpr const char* kWavetableFlagsReason =
    "the wavetable's \"flags\" key shows the flags as the table holds them (0 for a factory table, the "
    "blob's 16-bit flag for one rebuilt from a saved blob), and is never read back: a restored module "
    "rebuilds its table from the blob, whose own header says what its samples are";

// One row per waiver, sorted by plug-in and model, with the reason from the model's own design. A
// bound is the product its reason works out, of the factors named in CheckFactors.hpp (each
// recomputed from the plug-in's own taps by its tests) and the row's own numbers.
const CheckWaiver kWaivers[] = {
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZDelay",
     .outputBound = 48.f * kVoltsPerUnit,
     .reason = "with a clipper: an unclipped dry path (inputs x 0.2 with every channel summed, so four "
               "channels of +-10 V are 8 units), the wet read held within 2 units, and the mix, not limited, "
               "spanning -4..5 with four modulation inputs at full depth: |mix| x 2 + |1 - mix| x 8 is "
               "largest at mix -4, 48 units x 5 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZDelay",
     .unbounded = true,
     .unboundedParam = "Clip Mode",
     .unboundedModes = {0.f},
     .reason = "with \"No Clipper (Potentially Unbounded)\" nothing limits the loop: feedback and crossfeed, "
               "not limited, at 1 double a correlated pair on every pass, and what the lines hold from "
               "earlier settings returns at any later time, without bound, until the lines overflow; a "
               "sample that puts a non-finite value into a line or out of the module restarts both lines "
               "from silence"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZDelayLineByFreqExpanded",
     .outputBound = 20.f * kSincRead,
     .reason = "the lines hold what enters them at up to +-20 V (the widest limiter setting), and the 12-tap "
               "sinc read of such a signal can overshoot by the largest absolute tap sum of the table, "
               "1.179: 23.6 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZDigitalRingMod",
     .outputBound =
         10.f * 10.f * kHalfbandEvenPhase * kHalfbandOddPhase * (kHalfbandEvenPhase + kHalfbandOddPhase),
     .reason = "an unscaled product of two signals: the 2x up-samplers (order 12, steep, lane gain 0.5) pass "
               "at most 2.438 times their input's peak on even samples and 2.747 on odd ones (their "
               "responses' magnitudes summed per phase), so inputs of +-10 V meet at up to 24.38 V and 27.47 "
               "V, and the down-sampler weighs the even products by 2.747 and the odd ones by 2.438 (5.185 "
               "in all): 100 x 2.438 x 2.747 x (2.438 + 2.747) = 3472 V, unclipped. The continuous XOR "
               "family, minima and maxima of +-a, +-b and a +- b, stays within |a| + |b|, far lower; steady "
               "inputs give 25 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZEGxVCA",
     .outputBound = 605.f * 1000.f * 10.f * 4250.f,
     .reason = "an unclipped amplifier whose level and curve mix are not limited above: four full-depth "
               "inputs take the level to 2 + 4 x 2 = 10 (a gain of 1000 once cubed), the sustain to 5 (the "
               "digital envelope holds it unclamped: linear 5, cubed 125; the analog one settles on a "
               "sustain held to 1 and overshoots to 1.02) and the mix k to -4..5, so (1 - k) x linear + k x "
               "cubed reaches 605 at k = 5. The pan is not limited either: four inputs take it to -9..9, "
               "where the laws' fifth-order sine series, t - t^3/6 + t^5/120, is evaluated beyond the "
               "quarter circle; true panning at -9 puts the right input on the left at the cosine of 4.5 pi, "
               "4249, beside the left one at 1 (balance and mono reach sqrt 2 x 176.1 = 249 at the same "
               "edge): 605 x 1000 x 10 V x 4250 = 2.5713e10 V. The envelope output is 10 V x the linear "
               "level, 50 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFX*",
     .unrestoredStateMember = "paramNatural",
     .reason = "the \"paramNatural\" record holds the engine values as the audio path last set them; a "
               "restored module sets them at its first block, and never reads the record back"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFX*",
     .outputBound = 4.f * 10.f,
     .reason = "monophonic processing sums every channel of an input into one effect: four channels of +-10 "
               "V enter as 40 V, and an effect at unity gives them back at that level"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFX*",
     .allocatesForNewChannels = true,
     .reason =
         "in polyphonic mode a change of channel count gives every channel in use that has no effect "
         "one at once. The effects of the channels a cable carries are made off the audio thread when "
         "the mode is turned on and when the cable is patched; a patched cable that comes to carry more "
         "channels has the new channels' effects made by process on that sample, one for each channel "
         "that never had one: at most 3 in a module's life on this host's 4-channel ports, as channel "
         "0's is always made ahead"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFXVocoder",
     .unbounded = true,
     .reason = "no useful bound: the band stages' peak gain grows without limit as the Q nears its hold. The "
               "wet path is 4 x the sum of the carrier's bands, each band scaled by the square root of its "
               "modulator band's envelope, which is capped at 6; the modulator enters 24 dB above its Gain "
               "setting, so a loud sideband opens every band at x2.449, and a carrier on a band's centre "
               "passes both of its stages at unity: four summed channels (40 V in) leave at up to 4 x 2.449 "
               "x 40 V, about 392 V, from 22 kHz up. Below, a band tuned at or above a third of the rate is "
               "held there (F = sqrt 3), and the held bands sit on one frequency and add. A stage tuned "
               "there is stable only while its damping stays below 1 / (2 sqrt 3), so Q, not limited above, "
               "is held below only at a quality of 2 sqrt 3 (q = -1.6536), and modulation takes it to -4..5. "
               "Toward that edge the stage's peak at F = sqrt 3 has no finite limit: 2.38 at q = -1 (the "
               "knob's floor, where 20 held bands gave 45,140 V), 6.5 at -1.6, 96 at -1.65, and more on the "
               "last floats before the hold. The outputs are judged finite, or restarting within a couple of "
               "blocks of going non-finite: the FX frame restarts an effect whose block gives a non-finite "
               "sample or one past a tenth of the float range"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFXPhaser",
     .outputBound = 32.f * kDecibelTableTop * kVoltsPerUnit,
     .reason = "the loop's input is held to +-32 units, and Width is not limited: modulation takes it to 24 "
               "+ 4 x 48 = 216 dB, where the decibel table tops out at +127 dB (x2.239e6), so the wet pair's "
               "side, at opposite extremes, is lifted to 32 x 2.239e6 = 7.16e7 units; Mix is limited to "
               "0..1: 7.2e7 units, 3.58e8 V, unclipped"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFXReverb",
     .outputBound = kSummedChannels * (1.f / 6e-8f) * kReverbPeakBand * kDecibelTableTop * kModulatedKnobTop *
                    kVoltsPerUnit,
     .reason = "four summed channels (8 units) enter a tank whose lines lose at least 6e-8 a pass, so it "
               "rings up by at most 1 / 6e-8 = 1.7e7 when modulation stretches Decay Time far past its knob; "
               "the peak band, not limited, reads the decibel table, whose index wraps at its 512 entries: "
               "up to +127 dB the gain is G and the band's edge, at half the decibels, its square root, and "
               "the 2-octave design sums to at most 1.316 G at the top (G = 2.239e6): 2.946e6. Past +128 dB "
               "the peak reads the table's far end (below -384 dB) while the edge climbs toward the top, and "
               "the band passes next to nothing; below -385 dB it reads the top again, up to twice it (+133 "
               "dB) just above -386 dB, with its edge below -193 dB, where the 2-octave band passes 0.04 of "
               "the top. Width the same x2.239e6 on the side, and Mix, modulated to -4..5, weights the wet "
               "pair by 5: 8 x 1.7e7 x 2.946e6 x 2.239e6 x 5 = 4.40e21 units, 2.20e22 V, unclipped"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFXReverb2",
     .outputBound = (kModulatedKnobTop * kSummedChannels +
                     kModulatedKnobTop * 1.125f * ringUp(0.99398f * 0.99398f * 0.99398f * 0.99398f) *
                         kSummedChannels * (1.f + kDecibelTableTop)) *
                    kVoltsPerUnit,
     .reason = "a tone on one of the loop's modes rings up, and Width lifts the side as far as the decibel "
               "table goes: Decay Time is not limited, so the loop's gain reaches 1; each of the four "
               "blocks' dampings, limited to 0.01 at their least, passes at most 0.99398 (the largest "
               "magnitude of the low-pass times the LF cut over frequency), the allpasses, lines and "
               "interpolated reads none above 1, so a turn of the ring passes at most 0.99398^4 = 0.9761 and "
               "a steady tone rings up to 1 / (1 - 0.9761) = 41.9 times what enters. The taps of each side "
               "sum to 1.125 (47.1), mid and side each reach that, and modulation takes Width to +216 dB, "
               "which the table holds at +127 dB (x2.2387e6), and Mix to -4..5: four summed channels (8 "
               "units) leave at up to 5 x 8 + 5 x 47.1 x 8 x (1 + 2.2387e6) = 4.22e9 units, 2.11e10 V, "
               "unclipped; the module check's random settings reach about 7.3e5 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFXRotarySpeaker",
     .outputBound = (kModulatedKnobTop * kSummedChannels * 241.f * (1.75f + 3.14f * 5.8f) * kDecibelTableTop +
                     kModulatedKnobTop * kSummedChannels) *
                    kVoltsPerUnit,
     .reason = "four summed channels enter the drive as up to 8 units; Drive, not limited, is modulated to "
               "-4..5, and at -4 the Full Wave shape lifts them by 1 + 15 x 16 = 241 with no compensation "
               "(1928 units); the rotor's blend of the two low-passes carries at most 1.75 of that and the "
               "horn's 12-tap read 3.14 times its level, which Tremolo, modulated to -4..5, swings within "
               "+-5.8: 1928 x (1.75 + 3.14 x 5.8) = 38,500 units. Width reaches the decibel table's top of "
               "+127 dB (x2.239e6) on the side, and Mix, modulated to -4..5, gives 5 x wet + 5 x dry: 4.3e11 "
               "units, 2.15e12 V, unclipped"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFXChorus",
     .outputBound = (kModulatedKnobTop * (24.f + 0.5f * 1.239f * (2.f * kSummedChannels + 1.f) * kSincRead *
                                                     kDecibelTableTop) +
                     kModulatedKnobTop * 2.f * kSummedChannels) *
                    kVoltsPerUnit,
     .reason = "the line holds both inputs' four summed channels (8 + 8 units) plus the feedback's clipped "
               "return (1 unit), and the 12-tap sinc read overshoots by up to 1.179: each voice reads up to "
               "20.04 units; the four voices' pans put 1.197 on each side and 1.239 into their difference, "
               "so the mid reaches 24 units and the side 0.5 x 1.239 x 20.04 x 2.239e6 (Width, not limited, "
               "at the decibel table's top of +127 dB) = 2.78e7 units; Mix, modulated to -4..5, gives 5 x "
               "wet + 5 x dry: 1.39e8 units, 6.95e8 V, unclipped"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFXDistortion",
     .outputBound = (kSummedChannels * kDistortionPeakBand + 9.f * 16.f) * kDistortionDecimators *
                    kDecibelTableTop * kDistortionPeakBand * kVoltsPerUnit,
     .reason = "four summed channels (8 units) meet the pre-equaliser's peak, not limited, which reads the "
               "decibel table, whose index wraps at its 512 entries: just above -386 dB (Peak Gain modulated "
               "to -432..432 dB) it interpolates from the top entry past entry 0 with a weight of nearly -1, "
               "up to 4.477e6 (+133 dB, twice the top), with the band's edge, at half the decibels, far "
               "below unity; over up to 25 octaves that design sums to at most 5.736e6 (1.281 times its "
               "gain), more than the table's top with its square-root edge gives (at most 2.023 x 2.239e6), "
               "and past +128 dB the peak reads the table's far end and passes next to nothing. Digital, a "
               "quantiser that never saturates, gives back its input whatever the drive, plus Feedback "
               "(modulated to 9) times the loop's held +-16: 4.59e7 units. The two decimators' impulse "
               "response sums to 3.95, the output gain reaches the table's top (x2.239e6, its -216..216 dB "
               "never reach the wrap's far edge) and the post-equaliser's peak 5.736e6 again: 2.33e21 units, "
               "1.17e22 V, unclipped"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFXDravik",
     .outputBound = kDravikDecimators * 2.43f * 126.8f * kDecibelTableTop * kDecibelTableTop * kVoltsPerUnit,
     .reason = "the cells' outputs stay within +-1 (each a blend of its held state and a tanh); the two "
               "decimation stages lift a full-band signal by up to 3.32 (their responses' magnitudes summed) "
               "and the DC blocker by 2.43: 8.07 units. The loudness term reaches (0.9 + 6) x (1 + "
               "e^(0.11898 x 24)) = 126.8 at Bias 1 and Drive -24 dB: a mid of 1023 units. Width and Gain "
               "are not limited and reach the decibel table's top of +127 dB (x2.239e6) each: 1023 x 2.239e6 "
               "x 2.239e6 = 5.1e15 units, 2.6e16 V, unclipped"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFXEnsemble",
     .unbounded = true,
     .reason = "no useful bound: the arithmetic holds the dry path and what enters the lines, not what the "
               "retuned filters make of it. Mix, held to -1..1, at -1 doubles the dry path: four summed "
               "channels (8 units) leave at 16 units; the soft shaper holds each line's input to +-1 however "
               "the anti-alias filter in front of it moves, and the digital line's 12-tap sinc read "
               "overshoots by up to 1.179; Width, held to -1..1, keeps each side within the larger of the "
               "two. What follows is a filter whose coefficients switch while it holds state: the "
               "bucket-brigade lines' input and output banks are retuned to the anti-alias cut-off and the "
               "clock every fourth block, and the reconstruction filter's two sections take their last "
               "block's target at the start of every block and glide again within it, both under modulation. "
               "Each fixed design is bounded, a switch is not (a 5 V sine with cut-off and clock stepped up "
               "gives 53 V, settling at 6.6 V), and switches repeated faster than the transients settle add "
               "up with time (in-range knobs on +-10 V inputs: 328 V in 1 s, 688 V in 20 s). The outputs are "
               "judged finite, or restarting within a couple of blocks of going non-finite: the FX frame "
               "restarts an effect whose block gives a non-finite sample or one past a tenth of the float "
               "range"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFXFlanger",
     .outputBound = (kDecibelTableTop / 3.f + 1.f) * kVoltsPerUnit,
     .reason = "each channel leaves the combs' soft clip within +-1 unit; Width is not limited and reaches "
               "the decibel table's top of +127 dB, so the side, scaled by 2.239e6 / 3, is lifted to 7.46e5 "
               "units: 7.46e5 + 1 units, 3.73e6 V, unclipped"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFXFrequencyShifter",
     .outputBound = (kModulatedKnobTop * 2.f * (kHalfbandEvenPhase + kHalfbandOddPhase) *
                         (kSummedChannels + 1.f) * kSincRead +
                     4.f * kSummedChannels) *
                    kVoltsPerUnit,
     .reason = "the delay holds four summed channels (8 units) plus the feedback's soft-clipped return (at "
               "most 1 unit), and the 12-tap sinc read overshoots by up to 1.179 (10.61 units); the read is "
               "mixed up by a unit phasor, its real and imaginary parts pass two like half-band filters "
               "(order 12, steep, at the same rate: 5.185, their response's magnitudes summed), and the mix "
               "down, 2 (re cos + im sin), sums each earlier read times a tap and the cosine of a phase "
               "difference: at most 2 x 5.185 x 10.61 = 110 units. Mix, not limited, is modulated to -4..5: "
               "5 x 110 + 4 x 8 = 582 units, 2910 V, unclipped"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFXKest",
     .outputBound = kSummedChannels * kKestPath * 8.552f * kVoltsPerUnit,
     .reason = "the shaper only draws samples of one polarity toward the threshold, never past their own "
               "size, so the path is as large as its filters let it be: four summed channels (8 units) pass "
               "two 2x up-samplers (order 6, not steep, lane gains 0.5), which give the four phases at 4x at "
               "most 0.899, 0.929, 0.790 and 0.702 times their input's peak, and two down-samplers that "
               "weigh those phases by 0.702, 0.790, 0.929 and 0.899 (their responses' magnitudes summed): "
               "2.731 in all. The makeup gain, 4 x 10^(((T/12) (1/r - 1) - 1)/20) with threshold and ratio "
               "held to their ranges, is 8.552 at -96 dB and 20, and Mix is held to 0..1: 8 x 2.731 x 8.552 "
               "= 186.8 units, 934 V, unclipped"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFXTarrow",
     .outputBound =
         (kModulatedKnobTop * kDecibelTableTop * 2.f * 4.45f + kModulatedKnobTop * kSummedChannels) *
         kVoltsPerUnit,
     .reason = "the dulling stage ends in a soft clip at 0.25 - 0.175 b (its rational tanh never exceeds 1), "
               "where b = 1 - (1 - Dull)^2 falls to -24 for Dull modulated to -4: 4.45; the 10 Hz DC blocker "
               "after it passes a full swing whole (its response sums to 2): 8.9 units. The output section "
               "works 20 dB above its Gain, which is not limited and reaches the decibel table's top of +127 "
               "dB (x2.239e6), and Mix, modulated to -4..5, gives 5 x processed + 5 x dry: 5 x 2.239e6 x 8.9 "
               "+ 5 x 8 = 9.96e7 units, 4.98e8 V, unclipped"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFXResonator",
     .outputBound =
         (2.f * kSummedChannels + (kHalfbandEvenPhase + kHalfbandOddPhase) * 3.981e21f) * kVoltsPerUnit,
     .reason = "the three bands are summed through the soft shaper, which holds the wet signal within +-1 "
               "unit however the bands ring; the down-sampler's impulse response sums to 5.18 in absolute "
               "value, and the output gain, 10^(Gain / 20) and not limited, reaches 10^(432 / 20) = 3.98e21 "
               "at Gain 48 + 4 x 96 dB; Mix, held to -1..1, at -1 gives 2 x dry - wet: four summed channels "
               "(8 units) leave at up to 2 x 8 + 5.18 x 3.98e21 = 2.06e22 units, 1.03e23 V, unclipped"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZFXRingMod",
     .outputBound =
         (foldedCubic(kRingVoiceSum * 2.f * kSummedChannels * kHalfbandEvenPhase) * kHalfbandOddPhase +
          foldedCubic(kRingVoiceSum * 2.f * kSummedChannels * kHalfbandOddPhase) * kHalfbandEvenPhase) *
         kLowPassAnyDesign * kHighPassAnyDesign * kVoltsPerUnit,
     .reason = "the soft clip 1.5 y - 0.5 y^3 takes y with no limiting, and past 1.73 it folds and grows as "
               "the cube: four summed channels (8 units a side) pass the 2x up-sampler (order 12, steep), "
               "which gives at most 2.438 times their peak on even samples and 2.747 on odd ones; each "
               "diode's curve has a slope within 0..1 and the ring takes the difference of two of them a "
               "whole input apart, so a voice's ring output is never larger than its input, whatever the "
               "carrier (a sideband too). The voices' sum on a side weighs both inputs' rings by pans "
               "summing to n / 2, times the unison gain 0.4 + 0.6 / sqrt(n): 0.2 n + 0.3 sqrt(n), 4.4 at 16 "
               "voices, so y reaches 4.4 x (8 + 8) x 2.438 = 171.6 on even samples and 193.4 on odd ones, "
               "and the clip 0.5 y^3 - 1.5 y: 2.53e6 and 3.62e6. The down-sampler weighs the even samples by "
               "2.747 and the odd ones by 2.438 (1.58e7 units); the cuts' frequencies, modulated, reach any "
               "design, where the high cut's Nyquist-matched low-pass (Q 0.707) passes at most 1.702 times "
               "its input's peak and the low cut's high-pass 2.435 (their responses' magnitudes summed), and "
               "Mix is held to 0..1: 6.53e7 units, 3.26e8 V, unclipped. Polyphonic, a channel's 2 units a "
               "side give 1.02e6 units, 5.1e6 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZOSCAlias",
     .outputBound = 128.f / 255.f * 4.f * kBrightDecimatorAndDcBlocker * kVoltsPerUnit,
     .reason = "engine units x 5 V, unclipped: a voice's sample is its byte less 127 over 255, within "
               "-127/255 to 128/255 (0.502), whatever the wrap, mask, fold and crush; 16 unison voices at "
               "1/sqrt(16), their gains (1 - p) and (1 + p) summing to the voice count on a side, give 2.008 "
               "units (the mono mix halves the sum of the sides); the Bright output path (character filter, "
               "half-band decimator and DC blocker) passes at most 15.01 times its input's peak: 30.14 "
               "units, 150.7 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZOSCClassic",
     .outputBound =
         (4.f / 0.01965f * 2.133f + 4.f * 2.f * kSincRead) * kBrightDecimatorAndDcBlocker * kVoltsPerUnit,
     .reason = "engine units x 5 V, unclipped: the edges are panned but the voices' summed slope is taken "
               "off both sides alike, so a voice panned away from a side leaves its falling ramp there, held "
               "only by the leak, which follows the base pitch f0 (1 - c >= 1 - 0.995^(4 f0), at least "
               "0.01965 f0 cycles a sample); a voice detuned up to 12 semitones runs at up to 2 f0 and falls "
               "by up to 2 a cycle, so its ramp reaches 2 x 2 / 0.01965 = 203.5. Over the voices the pans' "
               "distances from the centre over sqrt(n) sum to at most 2.133 (16 voices), giving 434.2, and "
               "the panned waves add 4 x 2.358 (levels within +-1, the leaky integrator rebuilding steps up "
               "to twice the level, the 12-tap sinc edges overshooting by 1.179): 443.7 units; the Bright "
               "output path (character filter, half-band decimator and DC blocker) passes at most 15.01 "
               "times its input's peak: 6,659 units, 33,296 V. Detuned voices with Unison Detune swept reach "
               "about 28 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZOSCFM2",
     .outputBound = kDecimatorAndDcBlocker * kVoltsPerUnit,
     .reason = "engine units x 5 V, unclipped: the voice is one sine, within +-1 whatever its phase, "
               "modulation and feedback, copied to both sides (the mono merge halves their sum); a retrigger "
               "on every block (noise on Reset) steps its phase, and the output path (half-band decimator "
               "and DC blocker) passes at most 6.04 times its input's peak, Output Level at most 1: 6.04 "
               "units, 30.2 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZOSCFM3",
     .outputBound = kDecimatorAndDcBlocker * kVoltsPerUnit,
     .reason = "engine units x 5 V, unclipped: the voice is one sine, within +-1 whatever its three "
               "modulators and feedback, copied to both sides (the mono merge halves their sum); retriggers "
               "step its phase, and the output path (half-band decimator and DC blocker) passes at most 6.04 "
               "times its input's peak, Output Level at most 1: 6.04 units, 30.2 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZOSCKorrel",
     .outputBound = kLanczosRead * kBrightDecimatorAndDcBlocker * kVoltsPerUnit,
     .reason = "engine units x 5 V, unclipped: the voice's frames are 16-bit, so its main and auxiliary "
               "outputs stay within -32768/32768 to 32767/32768 (1 unit), and the Aux Mix, weights 1 - m and "
               "m with m held to 0..1, keeps each side there; one voice per channel, no unison. The 8-tap "
               "Lanczos read (a = 4) gives at most 1.719 times its input's peak, the largest sum of its "
               "kernel's magnitudes (half a sample in), and its interpolated rows no more; the character "
               "filter, the half-band decimator (order 12, steep) and the DC blocker together pass at most "
               "15.01 times their input's peak (their joint response at 48 kHz), and Output Level is at most "
               "1: 25.8 units, 129 V. The knob sweep with CV reaches about 13 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZOSCModern",
     .outputBound = 8.f * kBrightDecimatorAndDcBlocker * kVoltsPerUnit,
     .reason = "engine units x 5 V, unclipped: each wave is a second difference of its polynomial, held to "
               "the wave's own peak; at full levels (+-0.5 each) the saw and the pulse, a difference of two "
               "saws, reach 1.5 units together and the third wave 0.5, and 16 unison voices at 1/sqrt(16), "
               "their pans summing to the voice count, give 8 units on a side; the Bright output path "
               "(character filter, half-band decimator and DC blocker) passes at most 15.01 times its "
               "input's peak: 120.1 units, 600 V. Random settings reach about 15 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZOSCSHNoise",
     .outputBound = 2.f * 2.f * kSincRead * kVcoCutsAfterRetrigger * kDecimatorAndDcBlocker * kVoltsPerUnit,
     .reason = "engine units x 5 V, unclipped: each voice holds levels within +-0.5, 16 unison voices at "
               "1/sqrt(16), their pans summing to the voice count, hold 2 units on a side; the leaky "
               "integrator rebuilds the steps as a DC blocker would, up to twice the held level, and the "
               "12-tap sinc edges overshoot by up to 1.179 (4.72 units); the low and high cuts pass at most "
               "2.433 and 1.373 times their input's peak (at the ends of their range), each plus the ring a "
               "retrigger mid-glide may keep, up to 1.999 times it (what the snapped coefficients could "
               "have built from that peak): 4.433 x 3.372 = 14.94; the output path (half-band decimator "
               "and DC blocker) 6.04 times: 425.6 units, 2128 V. Random settings stay under 7 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZOSCSine",
     .outputBound = 4.f * kVcoCutsAfterRetrigger * kBrightDecimatorAndDcBlocker * kVoltsPerUnit,
     .reason = "engine units x 5 V, unclipped: the shapes stay within +-1, and 16 unison voices at "
               "1/sqrt(16), their pans summing to the voice count, give 4 units on a side; the low and high "
               "cuts pass at most 2.433 and 1.373 times their input's peak (at the ends of their range), "
               "each plus the ring a retrigger mid-glide may keep, up to 1.999 times it (what the snapped "
               "coefficients could have built from that peak): 4.433 x 3.372 = 14.94; the Bright output "
               "path 15.01 times: 897.2 units, 4486 V. Random settings reach about 21 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZOSCString",
     .outputBound =
         foldedCubic(2.f * kSincRead + 1.7f * 1.281f) * kBrightDecimatorAndDcBlocker * kVoltsPerUnit,
     .reason = "engine units x 5 V, unclipped: the output cubic (1.5 - 0.5 o^2) o peaks at 1 for |o| up to "
               "1.73 and folds past it. o blends the two strings' sums of exciter and line read: the lines "
               "hold the loop filters' output held to +-2 times a feedback within +-1, read through the "
               "12-tap sinc (overshoot up to 1.179: 2.358), and the constant pink exciter adds up to 1.7 x "
               "1.281 (its low-pass on +-1 noise) = 2.177 at full level; |o| up to 4.535 gives 39.84 units. "
               "The Bright character filter, the half-band decimators (the 2x string's and the VCO's, order "
               "12, steep) and the DC blocker together pass at most 15.01 times their input's peak (their "
               "joint response at 48 kHz): 598 units, 2990 V. Random settings reach about 23 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZOSCWavetable",
     .outputBound = 4.f * 2.f * kSincRead * kDecimatorAndDcBlocker * kVoltsPerUnit,
     .reason = "engine units x 5 V, unclipped: each voice's table value is held to +-1, and 16 unison voices "
               "at 1/sqrt(16), their pans summing to the voice count, hold 4 units on a side; the leaky "
               "integrator rebuilds the steps as a DC blocker would, up to twice the held level, and the "
               "12-tap sinc edges overshoot by up to 1.179 (9.43 units); the output path (half-band "
               "decimator and DC blocker) passes at most 6.04 times its input's peak: 57 units, 285 V. "
               "Random settings reach about 21 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZOSCWavetable",
     .unrestoredStateMember = "flags",
     .reason = kWavetableFlagsReason},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZOSCWindow",
     .outputBound = 2.f * 3.492f * kVcoCutsAfterRetrigger * kDecimatorAndDcBlocker * kVoltsPerUnit,
     .reason = "engine units x 5 V, unclipped: a voice's product of window and wave is a 32-bit integer, so "
               "at most 2^31, which the output's shifts and 1/(sqrt(N) x 2^24) make 2 units at a centred pan "
               "(128); the pans of 15 voices, up to 192 each, sum to 1731 on a side, 3.492 times the centre "
               "over sqrt(15): 6.98 units. The low and high cuts pass at most 2.433 and 1.373 times their "
               "input's peak (the magnitude sums of their responses at the steepest designs), each plus the "
               "ring a retrigger mid-glide may keep, up to 1.999 times it (what the snapped coefficients "
               "could have built from that peak): 4.433 x 3.372 = 14.94; the output path (half-band "
               "decimator and DC blocker) 6.04 times: 630.2 units, 3151 V. The knob sweep with CV reaches "
               "about 12.5 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZOSCWindow",
     .unrestoredStateMember = "flags",
     .reason = kWavetableFlagsReason},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZLFO",
     .outputBound = 5.f * (185.f + 184.f * 49.f / 72.f) * 10.f,
     .reason = "unipolar outputs are 10 V a unit, and modulation is not limited: four full-depth inputs take "
               "the amplitude a to -4..5 (the engine holds its own amplitude A, on the mixed output, to "
               "+-3), the sustain S to -4..5 and the deform d to -9..9, so the envelope's level L stays "
               "within -4..5 (within 0..1 while it rises from a restart), and so does a restart level c, "
               "taken from the envelope output. With the first deform type the Envelope shape's wave is (1 - "
               "d) + d L, 1 + d (L - 1) (unipolar half that plus a half), and the outputs scale it by L: L + "
               "d L (L - 1) is at most 185 (x a 5, 4625 V on the wave output). Rising from a level c other "
               "than 0 or 1 it takes q = d c^2 + (1 - d) c, c + d c (c - 1) (185 at c = 5, d = 9, and -184 "
               "at -4, -9), and gives q + (1 - q) x L x wave on the wave output, times a; at c = 5, d = 9 "
               "the unipolar wave's L (4.5 L - 3.5) reaches -49/72 at L = 7/18: 185 + 184 x 49/72 = 310.2, x "
               "a 5 = 1551 units, 15,511 V on the wave output. The mixed output takes A in place of a "
               "inside: at most 1117 units unipolar (11,167 V; c = -4, d = -9) and 1726 bipolar (8628 V), "
               "and from 0 or 1 the plain offset plus the wave, at most 165 V; the envelope output is (L or "
               "the restart's rise) x a, 250 V. The other shapes stay lower: a fold 1 + 4.5 x 9 / 2 pi = "
               "7.4, the noise's correlated draws within 5 (the correlation held to +-1, where the "
               "compensation is 1 / sqrt(0.04)) and their cubic 7.5, the step sequencer's slewed steps (2 d "
               "- 1) 1.5 + (2 d - 2) = 41.5, times 5 x 3 on the mixed random settings reach about 130 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZLFO",
     .unbounded = true,
     .reason =
         "from the second deform type on (types past the shape's last take its last), the Envelope shape's "
         "wave is its curve divided by the level, which the outputs scale back, except on a restart from "
         "exactly full level (a retrigger in the hold stage), where the mixed output is the wave times the "
         "amplitude A (up to 3) as it is: the curve L^k / L, k down to 1 / 37 at d = -9, is L^(-36/37), and "
         "the noise curve L + 0.2 noise gives up to 1 + 0.2 noise / L. L is then the attack's first step, "
         "the rate table's linear read, which, with the attack time modulated past the table's end, crosses "
         "zero on the way: its smallest positive step is about 7e-15 at 48 kHz (1.8e-15 at 192 kHz), and a "
         "tempo-synced attack scales it by the tempo ratio, which a tempo voltage makes any size: the wave "
         "reaches 1e14 and more, no useful bound (a level below about 1e-39, where the division overflows, "
         "gives inf for the blocks it lasts, and the next finite level restarts the outputs and the "
         "smoother). Past full level the curve is the power too, L^k (k = 1 + 9 d, up to 82), up to the "
         "float range, past which (5^82) it continues as L, and the noise takes its correlation as 1 - |d| "
         "with no limit: "
         "its two poles, at 2x - x^2 for x = 0.8 |k| (a multiple of 2^-21 there, x^2 within 4..8), come "
         "within 2^-21 (4.8e-7) of the unit circle at |k| just inside 1.25 (1 + sqrt 2), where each stage "
         "rings a draw up by 2 / 4.8e-7 and the noise reaches (2 / 4.8e-7)^2 / sqrt 2, about 1.2e13. What a "
         "block gives also leads into the next: each output ramps from the last block's value, and the "
         "Envelope shape's smoother keeps a share of it a block (0.75 by default), whatever the deform type "
         "becomes, so a stretch in the first type can start from such a value: in every mode the outputs are "
         "judged finite, or restarting within a couple of blocks, and the first type's own bound is the row "
         "before"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZMixer",
     .outputBound = 19.f * 125.f * 125.f * kVoltsPerUnit,
     .reason = "an unclipped mixer (inputs x 0.2, sum x 5) whose levels and gain are only floored at 0: four "
               "full-depth inputs take each to 1 + 4 = 5, 125 once cubed. Three inputs of +-10 V give 6 "
               "units, the coloured noise up to 5, the two ring modulators up to 4 each: 19 units x 125 at "
               "the channels' levels x 125 at the gain x 5 V = 1 484 375 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZMixerSlider",
     .outputBound = 19.f * 125.f * 125.f * kVoltsPerUnit,
     .reason = "the Mixer with faders, the same path: an unclipped mixer (inputs x 0.2, sum x 5) whose "
               "levels and gain are only floored at 0: four full-depth inputs take each to 1 + 4 = 5, 125 "
               "once cubed. Three inputs of +-10 V give 6 units, the coloured noise up to 5, the two ring "
               "modulators up to 4 each: 19 units x 125 at the channels' levels x 125 at the gain x 5 V = 1 "
               "484 375 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZModMatrix",
     .outputBound = 10.f + 4.f * 20.f,
     .reason = "an unclamped sum: a target of +-10 V plus four modulators of +-10 V, each at depth +-1 worth "
               "20 V per 10 V, gives up to 90 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZUnisonHelper",
     .outputBound = 40.f * brightLift(192000.f) * kLowPassAnyDesign * kHighPassAnyDesign,
     .reason = "returned voices summed as they come, unclipped: a channel's voices fill at most nine slots "
               "in a row, of which only a sub VCO's first four carry audio on this host's 4-channel ports, "
               "so it hears at most four, 40 V from +-10 V inputs (the pans give no side more than the mono "
               "sum). The Bright character filter, a one-zero lift, passes (1 + f) / (1 - f) times its "
               "input's peak, f = (1 - 10000 / rate)^2: 18.71 at 192 kHz, the highest rate; the cuts' "
               "frequencies, not limited, reach any design, where the low cut's high-pass (Q 0.707) passes "
               "at most 2.435 (its response's magnitudes summed, toward the lowest frequencies) and the high "
               "cut's Nyquist-matched low-pass 1.702: 40 x 18.71 x 1.702 x 2.435 = 3102 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZQuadAD",
     .outputBound = 40.81f,
     .reason = "envelopes of 10 V a unit, unclipped: a digital envelope's phase and its curves stay within "
               "0..1, but an analog one charges toward 1.02 (its attack ends only once a block has begun at "
               "0.99999 or more, and a coefficient of 1, at the shortest times, reaches the target in one "
               "block), and an attack starts from the highest level on its chain, so no level passes 1.02: "
               "10.2 V an envelope. A Sum adds the previous output, so a chain of Sums carries up to all "
               "four envelopes (with all four Sums on the ring is opened before output 1): 40.8 V, and a few "
               "float roundings"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZQuadLFO",
     .outputBound = (1.5f * 2.f * ringUp(kNoiseCorrelationEdge) * 2.f * ringUp(kNoiseCorrelationEdge) *
                         kNoiseLevelAtEdge * 9.f +
                     1.f) *
                    kVoltsPerUnit,
     .reason = "the amplitudes are the knobs plus their modulation, unclipped: a knob of 0..1 with four "
               "modulation inputs of 10 V at full depth spans -4..5 (Quadrature's amplitudes up to 5), and "
               "Entangled takes LFO 1's amplitude and deform as twice that less 1 (up to 9); a deform knob "
               "of -1..1 spans -9..9 the same way. The noise shapes draw r within +-1 and correlate it by k "
               "= 2 a - a^2, a = 0.64 |deform|, held just inside +-1 (+-0.99999994) where it meets them, at "
               "a deform of +-1.5625 (k = 1) and from +-3.7722 on (k = -1): each of the filter's two stages "
               "passes 1 - k of its input and keeps -k or k of its state, so it stays within its input's "
               "peak times the largest |1 - k| / (1 - |k|), 2 / 2^-24 at k = -0.99999994, however k moves "
               "between draws: the first state within 2^25, the second within 2^50. The level compensation 1 "
               "/ sqrt(1 - k), an 8-bit estimate, is largest at the other edge, 4088 at 1 - k = 2^-24, and a "
               "state built at the far edge meets it there: noise within 4.6e18. The smooth shape's cubic "
               "through four noise values weighs them by at most 1.5 in all (halfway through the cycle), and "
               "S&H gives a value as it is; at amplitude 9 with the unipolar offset of 1: (1.5 x 2^50 x 4088 "
               "x 9 + 1) x 5 V = 3.1e20 V. The other shapes bend the wave twice with a factor of up to 1.5, "
               "which lifts a unit wave to 5/3: 9 x 5/3 + 1 units, 80 V"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZVCF",
     .outputBound = (5.f * (256.f * 2000.f + 3.f * 85.f) * 1000.f + 8.f) * kVoltsPerUnit,
     .reason = "engine units x 5 V, unclipped, with gains only floored at 0 and the mix not limited: four "
               "full-depth inputs take each gain to 2 + 4 x 2 = 10 (1000 once cubed) and the mix to -4..5. "
               "Each channel's +-10 V (2 units) meets Pre-Filter Gain at 1000 (2000 units in). The warp "
               "filters saturate only what their sections feed back, never what they pass on: a section "
               "gives at most its zeros' summed gain times its input plus its feedback coefficients' sum (at "
               "most 3) times the saturator's 1. The notch and all-pass sections' zeros sum to 4, so four in "
               "a row take 2000 units to 4^4 x 2000 + 3 x (4^3 + 4^2 + 4 + 1) = 512 255 units; Gain "
               "multiplies by 1000 more, and mix 5 with the dry term (1 - 5) x 2: (5 x 5.12255e8 + 8) x 5 V "
               "= 1.2806e10 V, on a signal that alternates every sample; both warp families clamp the "
               "resonance to 0..1, so four inputs taking it to -4..5 change nothing there. The other models "
               "with a bound pass less. Those whose makers clamp the resonance, at their full resonance over "
               "5 Hz to 0.3 of the rate (the sums of their impulse responses' magnitudes): the diode ladder "
               "(k = 16) at most 22 times its input, the linear K35 (k = 1.96) 32.4 (LP) and 45.3 (HP), and "
               "with saturation a one-pole on a tanh within 1, or that tanh over k >= 0.01, 100 units. The "
               "notch and all-pass take 1 - (1 - r)^2 floored at 0, a damping of 0.01 s at least: 2.80 (N 12 "
               "dB), 3.21 (N 24 dB), 4.60 (all-pass). The comb's line holds its soft clip's +-1, read "
               "through the 12-tap sinc at up to 1.179, beside at most half its input: 1001 units. Some are "
               "held whatever the input: the legacy ladder's first stage within +-11.5 and the rest one-pole "
               "averages of it, the sample and hold within +-1, the vintage ladder's stages toward a clip3 "
               "within +-2 (steps of w h <= 0.47, within +-3, an output of 1.5 x 1.637 x 3 = 7.4) or, in its "
               "second model, each stage still where its tanh saturates (70 x 5) plus two steps of its tune "
               "(at most 40): 430 units"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZVCF",
     .unbounded = true,
     .unboundedParam = "Filter Model",
     .unboundedModes = {1.f, 2.f, 4.f, 5.f, 6.f, 23.f},
     .reason = "the LP, HP and BP models' Standard (state-variable) and Driven (coupled-form biquad) "
               "subtypes, at 12 dB and at 24 dB, run with negative damping near full resonance: the "
               "state-variable Q = 2 - 2.15 sqrt(r) + 0.135 F^2 (at 24 dB 2 - 2.1 sqrt(r) + 0.09 F^2; the BP "
               "24 dB's Standard subtype runs the two-pole set) falls below 0 from r = 0.87, and the Driven "
               "biquad's e = 1 - 1.05 (1 - (1 - h r)^2) to -0.05, poles outside the unit circle. Only the "
               "level-dependent damping, which scales the state by 0.1 to 1 from the output's square, holds "
               "them, and the arithmetic gives no useful bound for where it does; the Clean subtype shares "
               "the mode. In these modes the outputs are judged finite, or restarting within a couple of "
               "blocks: a quad whose output is not finite restarts from silence"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZVCF",
     .unbounded = true,
     .unboundedParam = "Filter Model",
     .unboundedModes = {12.f},
     .reason = "the LP Oxbow 24 dB holds the resonance one float inside its loop's edge (k G within -1..8), "
               "where the loop's gain is within a float's step of 1 and a tone at the loop's phase turn "
               "rings up by about 1 / (1 - loop gain): no useful bound. Outputs judged finite or restarting, "
               "as for the LP 12 dB"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZVCF",
     .unbounded = true,
     .unboundedParam = "Filter Model",
     .unboundedModes = {33.f},
     .reason = "the MULTI Tri-pole solves its loop by three Newton passes that start from the last sample's "
               "value and stop there; a stage's one Newton step gives its linear solution lin plus G (lin - "
               "s) / (1 + G (1 - s^2)), which the arithmetic holds only within its drive plus G, and the "
               "drive carries the stage's last output: each sample's bound is the last one's plus 2 G, none "
               "across samples. Outputs judged finite or restarting, as for the LP 12 dB"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZVCF",
     .unbounded = true,
     .unboundedParam = "Filter Model",
     .unboundedModes = {11.f, 20.f, 21.f, 22.f},
     .reason = "the Oxbow 12 dB models (LP, HP, N, BP) take the resonance unclamped as the damping R = 1 - "
               "r, with the diode pair's t = d - 1 (Pushed: d - 1.035) added, a quartic in the first state "
               "of at least -0.04 that grows with the state: past r = 1 the loop is undamped until the state "
               "is large enough, and from about r = 2 (R + t down to -1) the divisor 1 + g (2 (R + t) + g) "
               "of its zero-delay solution reaches 0 at g = 1 and changes sign, so no bound the arithmetic "
               "gives is of use. In these modes the outputs are judged finite, or restarting within a couple "
               "of blocks: a quad whose output is not finite restarts from silence"},
    {.plugin = "BrevoQZRack",
     .model = "BrevoQZWaveshaper",
     .outputBound = (11.f + kDecibelTableTop / 32.f) * 1000.f * 2.f * kVoltsPerUnit * kLowPassAnyDesign *
                    kHighPassAnyDesign,
     .reason = "engine units x 5 V, unclipped, with the bias not limited and the gain only floored at 0: "
               "four full-depth inputs take the bias to +-9 and the gain to 10 (1000 once cubed), so the "
               "pass-through waveshape gives 0.2 x 10 V + 9 = 11 units. The Digital shape is a mid-riser "
               "quantiser of step drive / 16: it gives the input within half a step, |x| + drive / 32, and "
               "the drive (+24 dB plus four inputs of +48 dB each) tops out at the decibel table's +127 dB, "
               "2 238 721: 11 + 69 960 units. Gain 1000, and the DC blocker passes a full swing whole on top "
               "of its held output (twice): 1.3994e8 units, 6.997e8 V. The cuts' frequencies, not limited, "
               "reach any design, where the high cut's Nyquist-matched low-pass (Q 0.707) passes at most "
               "1.702 times its input's peak and the low cut's high-pass 2.435 (their responses' magnitudes "
               "summed): 2.900e9 V. A tiny input at Drive +24 dB with 10 V at full depth on it (+72 dB) "
               "already gives 124 units x 8 at Gain 2: 4976 V"},
    {.plugin = "Lintmoor",
     .model = "Fennick",
     .outputBound = 10.f * 15.85f,
     .reason = "a gain stage of up to +24 dB (x15.85), unclipped: inputs of +-10 V give up to +-158.5 V"},
    {.plugin = "Lintmoor",
     .model = "ZolvoLFO",
     .outputBound = 10.f + 2.5f,
     .reason = "the offset is held at +-10 V before the LFO's swing of up to 2.5 V is added, unclamped: "
               "+-12.5 V"},
    {.plugin = "Tessmoor",
     .model = "Thalk",
     .outputBound = 4.f * 10.f + 20.f,
     .reason = "an unclipped matrix mixer: four inputs of up to +-10 V at gain 1 sum to 40 V, and the "
               "doubled aux path adds 20 V"},
    {.plugin = "ZaziviTest",
     .model = "ChannelMaking*",
     .allocatesForNewChannels = true,
     .reason = "makes a piece for each new channel on the sample that brings it"},
    {.plugin = "ZaziviTest",
     .model = "ForgetfulCount*",
     .unrestoredStateMember = "count",
     .reason = "the count is a record of the last run, never read back"},
    {.plugin = "ZaziviTest",
     .model = "Gain",
     .outputBound = 2.f * 10.f,
     .reason = "a gain of up to 2 on inputs of up to +-10 V, unclipped in its Clean mode"},
    {.plugin = "ZaziviTest",
     .model = "Overflowing*",
     .unbounded = true,
     .reason = "a loop that grows without bound by design, in every mode"},
    {.plugin = "ZaziviTest",
     .model = "Unclipped*",
     .unbounded = true,
     .unboundedParam = "Clipper",
     .unboundedModes = {0.f},
     .reason = "a loop that grows without bound by design while its clipper is off"},
};

}  // namespace

bool waiverNamesModel(const char* pattern, const std::string& model) {
    if (!pattern) return true;
    const size_t n = std::strlen(pattern);
    if (n > 0 && pattern[n - 1] == '*') return model.compare(0, n - 1, pattern, n - 1) == 0;
    return model == pattern;
}

std::string waiverSummary(const CheckWaiver& w) {
    std::string text = std::string(w.model ? w.model : "every model") + ":";
    auto add = [&](const std::string& part) { text += (text.back() == ':' ? " " : "; ") + part; };
    if (w.outputBound > 0.f) {
        char bound[48];
        std::snprintf(bound, sizeof bound, "outputs up to %.5g V", double(w.outputBound));
        add(bound);
    }
    if (w.unbounded) {
        std::string modes = "in every mode";
        if (w.unboundedParam) {
            modes = std::string("while \"") + w.unboundedParam + "\" is ";
            for (size_t i = 0; i < w.unboundedModes.size(); ++i) {
                char value[32];
                std::snprintf(value, sizeof value, "%g", double(w.unboundedModes[i]));
                modes += (i == 0                             ? ""
                          : i + 1 == w.unboundedModes.size() ? " or "
                                                             : ", ") +
                         std::string(value);
            }
        }
        add("outputs without bound " + modes + " (judged finite or restarting)");
    }
    if (w.unrestoredStateMember)
        add(std::string("\"") + w.unrestoredStateMember + "\" in the saved state compared by shape only");
    if (w.allowsAllocation) add("process may allocate");
    if (w.allocatesForNewChannels) add("process may allocate where an input first carries more channels");
    return text;
}

std::vector<CheckWaiver> waiversFor(const std::string& plugin, const std::string& model) {
    std::vector<CheckWaiver> out;
    for (const auto& w : kWaivers) {
        if (!w.plugin || plugin != w.plugin) continue;
        if (!waiverNamesModel(w.model, model)) continue;
        out.push_back(w);
    }
    return out;
}

}  // namespace zazivi::runner
