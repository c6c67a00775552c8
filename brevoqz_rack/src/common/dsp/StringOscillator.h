#pragma once
// Oscillator type 9: two plucked or bowed strings, each a feedback delay line tuned to the played
// pitch and closed through a tone filter and a decay gain. One of 15 exciters sets them sounding: a
// burst written into the lines at set-up, a constant drive added while rendering, or the module's
// audio input. The block mixes the two strings and bends the mix softly.
//
// Blocks are 16 samples at twice the host rate; with "2X Internal Oversampling" the strings run at
// twice that again and a half-band filter brings each block of 32 back to 16.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "BrevoStorage.h"
#include "basic_blocks/dsp/MinimalStandardRandom.h"
#include "Oscillator.h"
#include "OscillatorUtilities.h"
#include "PatchStorageTypes.h"
#include "filters/BiquadFilter.h"
#include "filters/HalfRateFilter.h"

class StringOscillator : public Oscillator {
  public:
    enum exciter_modes : uint8_t {
        burst_noise = 0,
        burst_pink_noise,
        burst_sine,
        burst_tri,
        burst_ramp,
        burst_square,
        burst_sweep,
        constant_noise,
        constant_pink_noise,
        constant_sine,
        constant_tri,
        constant_ramp,
        constant_square,
        constant_sweep,
        constant_audioin,
        n_exciter_modes,
    };
    enum Params {
        str_exciter_mode = 0,
        str_exciter_level,
        str_decay_one,
        str_decay_two,
        str_str2_detune,
        str_str_balance,
        str_stiffness,
    };

    // Deform flags of "Exciter Level" and "Stiffness".
    static constexpr int flag_oversample_1x = 2;
    static constexpr int flag_oversample_2x = 4;
    static constexpr int flag_read_zero_order = 8;
    static constexpr int flag_read_linear = 16;
    static constexpr int flag_read_sinc = 32;
    static constexpr int flag_read_mask = 8 | 16 | 32;
    static constexpr int flag_tone_fixed = 64;
    static constexpr int flag_stiffness_retune = 256;

    static constexpr int block_size = 16;
    using DelayLine = BrevoStorage::DelayLine;
    using LaggedFloat = OnePoleSmoother<float>;
    using Biquad =
        vlk::filters::Biquad::BiquadFilter<BrevoStorage, 8u,
                                           vlk::filters::Biquad::DefaultTuningAndDBAdapter<BrevoStorage>>;
    using Renderer = void (StringOscillator::*)(float, float, bool, float);

    StringOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values);
    ~StringOscillator() override;

    void init(float pitch, bool is_display = false, bool nonzero_drift = true) override;
    void init_ctrltypes(int scene, int oscnum) override;
    void init_ctrltypes() override;
    void init_default_values() override;
    void process_block(float pitch, float drift = 0.f, bool stereo = false, bool FM = false,
                       float fmdepth = 0.f) override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;

    template <bool FM, exciter_modes mode, int factor>
    void process_block_internal(float pitch, float drift, bool stereo, float fmdepth);

    // Sets the tone value and the targets of the loop's low- and high-pass for a pitch.
    void configureLpAndHpFromTone(float pitch);
    // Semitones that keep the pitch in tune as the stiffness bends the loop's phase.
    float pitchAdjustmentForStiffness() const;
    // Refills both rows of dust (low-passed noise) for one block; the arguments are unused.
    void fillDustBuffer(float, float);

    // The exciter number of the slot's own "Exciter" value.
    int exciterMode() const;
    int oversamplingFactor() const;

    float exciterPhase[2]{0, 0};
    LaggedFloat exciterLevelLag, delayLength1Lag, delayLength2Lag, mixLag, feedback1Lag, feedback2Lag,
        toneLag, fmDepthLag;
    DelayLine* delayLine[2]{nullptr, nullptr};
    bool ownsDelayLines{false};
    Brevo::Oscillator::DriftLFO<> driftLFO[2];
    Brevo::Oscillator::CharacterFilter<float> characterFilter;
    StorageRandom randomState{1};
    alignas(16) float dustBuffer[2][32];
    Biquad lp, hp, dustFilter;
    // The corners the filters were last designed for (NaN: not yet designed).
    double lpOmega{std::numeric_limits<double>::quiet_NaN()},
        hpOmega{std::numeric_limits<double>::quiet_NaN()},
        dustOmega{std::numeric_limits<double>::quiet_NaN()};
    // What a corner was last found from: the same cutoff at the same rate gives the same corner.
    struct CornerInputs {
        float cutoff{std::numeric_limits<float>::quiet_NaN()};
        double rateInv{0}, octaveUp{0};
    };
    CornerInputs lpCorner, hpCorner;
    // The burst level's last value and its gain: a level held from block to block keeps its gain.
    float lastBurstLevel{std::numeric_limits<float>::quiet_NaN()}, lastBurstGain{0};
    vlk::filters::HalfRate::HalfRateFilter halfband{6, true};
    int exciterLevelId{0}, decay1Id{0}, decay2Id{0}, detuneId{0}, balanceId{0}, stiffnessId{0};

  private:
    // Two loop filters side by side, held in registers rather than in the object while a fill or a
    // block runs. They filter the same input, so one operation on a pair of doubles steps both with
    // the same rounding as each alone.
    class LoopFilters {
      public:
        using Pair = double __attribute__((vector_size(16)));

        LoopFilters(const Biquad& low, const Biquad& high) {
            for (int i = 0; i < 5; ++i) {
                current[i] = Pair{coefficient(low, i).current, coefficient(high, i).current};
                const Pair target{coefficient(low, i).target, coefficient(high, i).target};
                // The glide's product with its target is the same at every step: formed once.
                approach[i] = Smoothed::kApproach * target;
            }
            for (int t = 0; t < 2; ++t) {
                s1[t] = Pair{low.s1[t], high.s1[t]};
                s2[t] = Pair{low.s2[t], high.s2[t]};
            }
            shaped = shapedIn(low, 0) && shapedIn(high, 1);
        }
        // Finds each filter's own form, for runs that step them apart (see Split).
        void findLaneForms(const Biquad& low, const Biquad& high) {
            shapedLane[0] = shapedIn(low, 0);
            shapedLane[1] = shapedIn(high, 1);
        }

        void store(Biquad& low, Biquad& high) const {
            for (int i = 0; i < 5; ++i) {
                coefficient(low, i).current = current[i][0];
                coefficient(high, i).current = current[i][1];
            }
            for (int t = 0; t < 2; ++t) {
                low.s1[t] = s1[t][0];
                high.s1[t] = s1[t][1];
                low.s2[t] = s2[t][0];
                high.s2[t] = s2[t][1];
            }
        }

        // Whether both numerators are b0 (1 + k z^-1 + z^-2) with k = +-2, as the low- and high-pass
        // designs make them, in the current values as in the targets. The glide then keeps that form
        // exactly (scaling by 2 commutes with rounding while no value comes near the denormal
        // range), so b1 x and b2 x are k (b0 x) and b0 x, and only b0 of the three needs gliding.
        bool numeratorsShaped() const { return shaped; }

        template <bool Shaped = false>
        void glide() {
            if constexpr (Shaped) {
                for (int i : {kA1, kA2, kB0}) current[i] = glided(i);
            } else {
                for (int i = 0; i < 5; ++i) current[i] = glided(i);
            }
        }
        // After shaped glides: b1 and b2 as the full glide would have left them.
        void deriveShapedNumerators() {
            current[kB1] = current[kB0] * k;
            current[kB2] = current[kB0];
        }

        // Whether one more glide leaves every coefficient of both filters as it is.
        bool glideSettled() const {
            for (int i = 0; i < 5; ++i) {
                const Pair next = glided(i);
                if (next[0] != current[i][0] || next[1] != current[i][1]) return false;
            }
            return true;
        }
        // Whether one more glide leaves every coefficient of filter `lane` with the same bits: its
        // glide can then be left out while the other filter's goes on.
        bool laneSettled(int lane) const {
            for (int i = 0; i < 5; ++i)
                if (std::bit_cast<uint64_t>(glided(i)[lane]) != std::bit_cast<uint64_t>(current[i][lane]))
                    return false;
            return true;
        }

        // The two filters taken apart for a run in which one (Held) has settled and the other still
        // glides, so that the settled filter's glide drops out. Each filter steps both strings with
        // one set of coefficients. The strings' states are one vector of two doubles where SSE2
        // steps both at once, the coefficients then in both lanes, and two doubles elsewhere, the
        // coefficients single doubles, as armv7 moves such vectors through memory.
        // A filter whose numerator has the shaped form is stepped in that form, and the gliding
        // filter's b1 and b2 then follow from its b0 (see numeratorsShaped). Every value is formed by
        // the same operations as in the joint form.
        template <int Held, bool HeldShaped, bool GlideShaped>
        class Split {
          public:
            explicit Split(const LoopFilters& f) {
                constexpr int g = 1 - Held;
                for (int i = 0; i < 5; ++i) {
                    held[i] = both(f.current[i][Held]);
                    glide[i] = both(f.current[i][g]);
                    approach[i] = both(f.approach[i][g]);
                }
                heldK = both(f.k[Held]);
                glideK = both(f.k[g]);
                for (int t = 0; t < 2; ++t) {
                    heldS1[t] = f.s1[t][Held];
                    heldS2[t] = f.s2[t][Held];
                    glideS1[t] = f.s1[t][g];
                    glideS2[t] = f.s2[t][g];
                }
            }
            // The gliding filter's coefficients and both filters' states back into f.
            void storeInto(LoopFilters& f) const {
                constexpr int g = 1 - Held;
                for (int i = 0; i < 5; ++i) f.current[i][g] = first(glide[i]);
                if constexpr (GlideShaped) {
                    f.current[kB1][g] = first(glide[kB0] * glideK);
                    f.current[kB2][g] = first(glide[kB0]);
                }
                for (int t = 0; t < 2; ++t) {
                    f.s1[t][Held] = heldS1[t];
                    f.s2[t][Held] = heldS2[t];
                    f.s1[t][g] = glideS1[t];
                    f.s2[t][g] = glideS2[t];
                }
            }

            // One glide and one step of both strings' inputs in[0] and in[1]: the outputs of the
            // filter in lane 0, rounded to float.
            std::array<float, 2> step(const float* in) {
#if defined(__SSE2__)
                using Floats = float __attribute__((vector_size(8)));
                Floats pair;
                std::memcpy(&pair, in, sizeof(pair));
                const Floats y =
                    __builtin_convertvector(stepPaired(__builtin_convertvector(pair, Pair)), Floats);
                return {y[0], y[1]};
#else
                if constexpr (GlideShaped) {
                    for (int i : {kA1, kA2, kB0}) glide[i] = glided(i);
                } else {
                    for (int i = 0; i < 5; ++i) glide[i] = glided(i);
                }
                const double first = in[0], second = in[1];
                const double yGlide[2] = {
                    stepFilter<GlideShaped>(glide, glideK, glideS1[0], glideS2[0], first),
                    stepFilter<GlideShaped>(glide, glideK, glideS1[1], glideS2[1], second)};
                const double yHeld[2] = {stepFilter<HeldShaped>(held, heldK, heldS1[0], heldS2[0], first),
                                         stepFilter<HeldShaped>(held, heldK, heldS1[1], heldS2[1], second)};
                const double* y = Held == 0 ? yHeld : yGlide;
                return {static_cast<float>(y[0]), static_cast<float>(y[1])};
#endif
            }

#if defined(__SSE2__)
            // step() of both strings' inputs side by side as doubles, unrounded outputs; where SSE2
            // steps both at once.
            Pair stepPaired(Pair x) {
                const Pair yHeld = stepFilter<HeldShaped>(held, heldK, heldS1, heldS2, x);
                glideAll();
                const Pair yGlide = stepFilter<GlideShaped>(glide, glideK, glideS1, glideS2, x);
                return Held == 0 ? yHeld : yGlide;
            }
#endif

          private:
#if defined(__SSE2__)
            // One glide of the gliding filter's coefficients; a shaped filter's b1 and b2 are left
            // to storeInto.
            void glideAll() {
                if constexpr (GlideShaped) {
                    for (int i : {kA1, kA2, kB0}) glide[i] = glided(i);
                } else {
                    for (int i = 0; i < 5; ++i) glide[i] = glided(i);
                }
            }
#endif
            // The glide's product and sum, the product held apart from the sum: armv7 would fuse
            // them into one multiply-accumulate (rounding both the same), whose sum overwrites the
            // loop-held approach value and so costs a copy in every step.
            auto glided(int i) const {
                auto product = Smoothed::kKeep * glide[i];
#if defined(__arm__)
                asm("" : "+w"(product));
#endif
                return product + approach[i];
            }
            // One step of a filter with coefficients c and state s1, s2 on input x (a string's, or
            // both strings' side by side): its output.
            template <bool Shaped, class C, class T>
            static T stepFilter(const C* c, C k, T& s1, T& s2, T x) {
                if constexpr (Shaped) {
                    const T b0x = c[kB0] * x;
                    const T y = b0x + s1;
                    s1 = b0x * k - c[kA1] * y + s2;
                    s2 = b0x - c[kA2] * y;
                    return y;
                } else {
                    const T y = c[kB0] * x + s1;
                    s1 = c[kB1] * x - c[kA1] * y + s2;
                    s2 = c[kB2] * x - c[kA2] * y;
                    return y;
                }
            }

#if defined(__SSE2__)
            static constexpr bool kPaired = true;
#else
            static constexpr bool kPaired = false;
#endif
            using State = std::conditional_t<kPaired, Pair, std::array<double, 2>>;
            // Where both strings step at once, each coefficient sits in both lanes, which spares a
            // broadcast at every use.
#if defined(__SSE2__)
            using Coefficient = Pair;
            static Pair both(double v) {
                return Pair{v, v};
            }
            static double first(Pair c) {
                return c[0];
            }
#else
            using Coefficient = double;
            static double both(double v) {
                return v;
            }
            static double first(double c) {
                return c;
            }
#endif
            Coefficient held[5], heldK, glide[5], approach[5], glideK;
            State heldS1, heldS2, glideS1, glideS2;
        };

        // Whether filter `lane` has the shaped numerator on its own.
        bool laneShaped(int lane) const {
            return shapedLane[lane];
        }

        // String t's input through both filters (transposed direct form II): their outputs.
        template <bool Shaped = false>
        Pair step(int t, float in) {
            return step<Shaped>(t, static_cast<double>(in));
        }
        // The same with the input widened already.
        template <bool Shaped = false>
        Pair step(int t, double xd) {
            const Pair x{xd, xd};
            if constexpr (Shaped) {
                const Pair b0x = current[kB0] * x;
                const Pair y = b0x + s1[t];
                s1[t] = b0x * k - current[kA1] * y + s2[t];
                s2[t] = b0x - current[kA2] * y;
                return y;
            } else {
                const Pair y = current[kB0] * x + s1[t];
                s1[t] = current[kB1] * x - current[kA1] * y + s2[t];
                s2[t] = current[kB2] * x - current[kA2] * y;
                return y;
            }
        }

      private:
        using Smoothed = vlk::filters::Biquad::SmoothedCoefficient;
        enum { kA1 = 0, kA2, kB0, kB1, kB2 };

        static constexpr Smoothed Biquad::*kMembers[5] = {&Biquad::a1, &Biquad::a2, &Biquad::b0, &Biquad::b1,
                                                          &Biquad::b2};
        static const Smoothed& coefficient(const Biquad& f, int i) {
            return f.*kMembers[i];
        }
        static Smoothed& coefficient(Biquad& f, int i) {
            return f.*kMembers[i];
        }
        Pair glided(int i) const {
            return Smoothed::kKeep * current[i] + approach[i];
        }

        // Whether filter f (lane `lane`) has the shaped numerator; sets that lane of k.
        bool shapedIn(const Biquad& f, int lane) {
            const double b1 = f.b1.current;
            k[lane] = b1 < 0 ? -2.0 : 2.0;
            // Far from the denormal range, where scaling by 2 and rounding commute.
            constexpr double kSmallest = 0x1p-800;
            const auto sameBits = [](double a, double b) {
                return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
            };
            for (const Smoothed* c : {&f.b0, &f.b1, &f.b2}) {
                if (!(std::fabs(c->current) >= kSmallest && std::fabs(c->current) <= 1e6)) return false;
                if (!(std::fabs(c->target) >= kSmallest && std::fabs(c->target) <= 1e6)) return false;
            }
            return sameBits(f.b2.current, f.b0.current) && sameBits(f.b2.target, f.b0.target) &&
                   sameBits(f.b1.current, k[lane] * f.b0.current) &&
                   sameBits(f.b1.target, k[lane] * f.b0.target);
        }

        Pair current[5], approach[5], s1[2], s2[2];
        Pair k{2.0, 2.0};
        bool shaped{false}, shapedLane[2]{false, false};
    };

    // What a block's prelude hands its sample loop.
    struct BlockSetup {
        int readMode;
        float phaseStep[2];
    };
    // The glides as the sample loop steps them.
    struct Glides {
        LaggedFloat level, length1, length2, mixing, feedback1, feedback2, tone, fmDepth;
        // One bit per glide, in member order, for those one more step leaves as they are: with
        // their targets held for the block they stay so, and the block does not step them.
        unsigned resting{0};
        inline void findResting();
        inline void step();
    };
    // The glides and loop filters as the sample loop steps them.
    struct LoopState : Glides {
        LoopFilters filters;  // lane 0 the low-pass, lane 1 the high-pass
    };

    // The block's prelude: drift, string lengths, level, mix, feedback, FM depth and tone targets,
    // and the periodic exciters' phase steps.
    template <exciter_modes mode, int factor>
    BlockSetup setBlockTargets(float pitch, float drift, float fmdepth);
    // Inline, so that a block's calls are not made through the plug-in's symbol table.
    inline LoopState loopState() const;
    inline void storeLoopState(LoopState& l);
    // The two delays of sample i, in samples of the string's own rate.
    template <bool FM, int factor>
    void stringLengths(const Glides& l, int i, float* length) const;
    template <exciter_modes mode>
    void readLines(int readMode, const float* length, const float* previous, float* r);
    // Each string's sum s of exciter and line read, and x, what enters its loop.
    template <exciter_modes mode, int factor>
    void excite(int i, float L, const float* r, const float* phaseStep, float* s, float* x);
    template <exciter_modes mode>
    float periodicExciter(int t, float L, float r, float phaseStep);
    // Both loop filters on x, in the form Shaped says they have; the tone's choice of them, held and
    // scaled by the decay, enters the lines.
    template <bool Shaped>
    void feedLoopWith(LoopState& l, const float* x);
    // The strings mixed by the balance and bent softly.
    static inline float mixedOutput(const float* s, float mix);
    // The loop filters' guard, the 2x block's decimation and the character filter.
    template <int factor>
    void finishBlock(bool stereo, float* scratchLeft, float* scratchRight);
    // A block's samples: into the outputs at 1x, into the scratch rows at 2x. Everything the loop
    // calls is inlined into it (the lines' reads and writes too), so that its state stays in
    // registers and no call goes through the plug-in's symbol table; the member functions it calls
    // that are not templates are declared inline, as others could take their place otherwise.
    template <bool FM, exciter_modes mode, int factor, bool Shaped>
    [[gnu::noinline, gnu::flatten]] void renderSamples(const BlockSetup& setup, LoopState& state,
                                                       float* scratchLeft, float* scratchRight);
    // A burst block whose sinc reads all lie in what earlier blocks wrote (the strings are longer
    // than the block): every read is made first, then the filters run, and the lines are written
    // after; the values are those of the sample-by-sample loop. False, and nothing changed, when a
    // read would reach this block's own writes.
    template <bool FM, int factor, bool Shaped>
    inline bool renderReadingAhead(LoopState& state, float* left, float* right);

    // String 2's frequency in hertz and delay length at the oscillator rate, from a note already
    // including drift and stiffness adjustment (relative detune) or before the detune (absolute).
    struct StringTwo {
        double hz, length;
    };
    StringTwo stringTwo(float note, double rate) const;
    // Drawn several times a sample in the pre-fill: defined here so that the calls are inlined
    // rather than made through the plug-in's symbol table.
    float uniformDraw() {
        return randomState.nextUnit();
    }
    float noiseValue() {
        return noiseFrom(randomState());
    }
    // 2u - 1 for the unit value u of a state the storage generator has stepped to. (state - 1) x 2^-31
    // rounds to float as the whole number rounded to float and then scaled; a state whose u would
    // round up to 1 is held to the largest float below 2^31 instead. Doubling u is a scaling by a
    // power of two as well, so one product by 2^-30 gives 2u.
    static float noiseFrom(uint32_t state) {
        constexpr float kLargestBelowOne = 0x1.fffffep30f;  // 2^31 - 128: 1 - 2^-24 once scaled
        const float whole = std::min(static_cast<float>(static_cast<int32_t>(state - 1u)), kLargestBelowOne);
        return whole * 0x1p-30f - 1.f;
    }
    // noiseFrom of n states, four at a time.
    static inline void noiseOfStates(const uint32_t* states, float* out, int n);
    // The excitation written into both lines at set-up; step1 and step2 advance the exciter phases.
    void prefill(int steps, int mode, double step1, double step2);
    // What the fill draws its excitation from, and the loop filters it runs, as local state.
    struct PairedDraws;
    struct PrefillSource;
    static constexpr int kFillChunk = 128;
    template <int Wave, bool Shaped>
    void fillSteps(PrefillSource& source, LoopFilters& filters, int steps);
    template <int Wave, bool Glide, bool Shaped>
    void fillChunk(PrefillSource& source, LoopFilters& filters, int count);
    // A chunk while only filter Held has settled, its glide left out, in the two filters' forms.
    template <int Wave, int Held>
    void fillSplit(PrefillSource& source, LoopFilters& filters, int count);
    template <int Wave, int Held, bool HeldShaped, bool GlideShaped>
    void fillSplitChunk(PrefillSource& source, LoopFilters& filters, int count);
#if defined(__SSE2__)
    template <int Held, bool HeldShaped, bool GlideShaped>
    void fillSplitNoise(PrefillSource& source, LoopFilters& filters, int count);
#endif
    template <int Wave>
    void prefillExcitations(PrefillSource& source, float* e, int count);
    template <int Wave>
    void fillWave(PrefillSource& source, LoopFilters& filters, int steps);
    template <int Wave>
    void prefillExcitation(PrefillSource& source, float* e);
    void releaseLines();
    void guardLoopFilterStates();
    void setDustCoefficients();
    // `rounds` refills of the dust rows in one run, as many calls of fillDustBuffer would leave them.
    void fillDust(int rounds);
    // The refills a set-up makes.
    static constexpr int kDustRounds = 3;
};
