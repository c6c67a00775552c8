#pragma once
// One voice and side of KQ31Filter's current revisions: drive clipper, oversampled highpass and
// lowpass zero-delay-feedback sections with a compressed resonance path, DC blocker, low shelf.
// Signals are in core units (volts / 19.90536).
#include "filters/Halfband.hpp"
#include "filters/LaneOps.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace kq31 {

/** The voicing of a core, copied between cores as one block. */
struct Voicing {
    float shelfFreq = 210.f;
    float shelfGainDb = 5.f;
    float bandMix = 0.944f;
    float tuneCentsLimited = 33.77f;
    float resScaleLimited = 0.686f;
    int32_t oversampling = 2;
    float satLevel = 0.6962f;
    float satAsym = 0.685f;
    float satQuartic = 3.463f;
    float outLevel = 1.191f;
    float limitedCurve[4] = {0.f, 0.72f, 2.016f, 2.65f};  // start, knee, knee value, end
    float otaFreeLevelScale = 0.864f;
    float resFalloffFreq = 8472.f;
    float resFalloffPower = 2.176f;
    float resFalloffFloor = 1.636f;
    float cutoffCapFreq = 12500.f;
    float cutoffCapPower = 5.f;
    float shiftCentsHigh = 1085.f;
    float shiftCents = 85.8f;
    float driveClipLevel = 0.408f;
    float korgInputGain = 0.5909f;
    float korgBias = 0.6475f;
    float korgRange = 0.1517f;
    float korgLevelScale = 0.1721f;
    float hpResScale = 1.007f;
    float korgKneeFraction = 0.4889f;
    float otaFreeCurve[6] = {0.f,    0.5943f, 1.761f,
                             0.975f, 1.99f,   2.05f};  // start, knee1, value1, knee2, value2, end
    float korgFreeCurve[6] = {0.f, 0.6897f, 1.7315f, 0.975f, 1.9878f, 2.05f};
    float korgFreeLevelScale = 6.98f;
    float tuneCentsFree = 0.f;
    float korgFreeRangeScale = 4.f;
    float otaOscShift = 150000.f;
    float korgOscShift = 122000.f;
};
static_assert(sizeof(Voicing) == 46 * 4);

class LaneOversampling;
class SoftCore;
namespace steps {
struct OneShape;
}

/** The per-core values one stage reads: one core's (W = 0), or one core per lane (W = 1). */
template <int W>
struct ShapeOf {
    using U = lanes::Lanes<W>;
    U satGain, asym, quartic, outLevel, outLevelInv, bandMix, korgBias, korgGain, korgGainInv,
        korgBiasSigmoid, korgSlopeInv, korgThreshold, korgSpan, korgSpanInv, clipScale, clipScaleInv,
        clipThreshold;
};
using LaneShape = ShapeOf<1>;

/** The DC blocker's and the low shelf's state (x1, y1; z1, z2) and coefficients, of one core or of
 * one core per lane. */
template <int W>
struct DcShelfState {
    using U = lanes::Lanes<W>;
    U x1, y1, z1, z2;
};
template <int W>
struct DcShelfCoefs {
    using U = lanes::Lanes<W>;
    U r, b0, b1, b2, a1, a2;
};

/** A group's LaneShape kept from one sample to the next: spreading a core's constants over the
 * lanes costs more than the stages' use of them, and they move only when the owner changes a
 * core's coefficients, which it counts in `generation`. */
struct KeptShape {
    std::array<SoftCore*, 4> cores{};
    uint64_t generation = 0;
    bool valid = false;
    LaneShape shape;

    bool holds(SoftCore* const* c, uint64_t g) const {
        return valid && generation == g && cores[0] == c[0] && cores[1] == c[1] && cores[2] == c[2] &&
               cores[3] == c[3];
    }
};

/** Up to eight samples at the oversampled rate, one vector of four cores' lanes each. */
struct LaneSamples {
    __m128 at[8];
    __m128& operator[](int t) { return at[t]; }
    const __m128& operator[](int t) const { return at[t]; }
};

/** Integrator gains and resonance amounts one `process` call takes. */
struct Coefs {
    float gHp, kHp, gLp, kLp;
};

class SoftCore {
  public:
    SoftCore() { updateCoefs(); }

    float sampleRate = 48000.f;
    Voicing voicing;
    uint8_t limitResonance = 1;
    uint8_t dither = 0;
    uint8_t korg35 = 0;
    uint8_t clipInside = 0;
    float clipScale = 1.f;
    float clipScaleInv = 1.f;
    float clipThreshold = 8.f;

    void updateCoefs();
    /** Sets the drive K and its derived fields when it differs from the stored one. */
    void setDrive(float k) {
        if (k == drive_) return;
        drive_ = k;
        deriveDrive();
    }
    /** The drive a core holds and the fields it derived from it, as setDriveLike copies them. */
    struct DriveFields {
        float drive, clipLevel, gain, clip;
        int32_t active;
    };
    DriveFields driveFields() const {
        return {drive_, voicing.driveClipLevel, driveGain_, driveClip_, driveActive_};
    }
    /** setDrive(other.drive()) from the fields `other` derived, where they are this core's too. */
    void setDriveLike(const SoftCore& other) { setDriveLike(other.driveFields()); }
    /** setDriveLike of the core whose fields `other` holds; read once, they stay in registers while
     * several cores take them. */
    void setDriveLike(const DriveFields& other) {
        if (other.drive == drive_) return;
        if (voicing.driveClipLevel != other.clipLevel) return setDrive(other.drive);
        drive_ = other.drive;
        driveActive_ = other.active;
        // An inactive drive leaves its gain and clip as they were, which may differ between cores.
        if (!driveActive_) return;
        driveGain_ = other.gain;
        driveClip_ = other.clip;
    }
    /** The cutoffs (Hz) and resonance controls (0..1) of one tick turned into coefficients. */
    Coefs mapCoefs(float fLp, float fHp, float rLp, float rHp) const;

    float process(float x, float gHp, float kHp, float gLp, float kLp);
    float stage(float x, float gHp, float kHp, float gLp, float kLp);

    // The steps of process for callers that run the stages of several cores together: the input at
    // the oversampled rate (its count returned), then the output from the stages' results.
    int upsample(float x, std::array<float, 8>& xs);
    float downsample(const std::array<float, 8>& ys);
    /** A core's samples at the oversampled rate and its coefficients for them. */
    struct LaneStage {
        std::array<float, 8> x;
        float gHp, kHp, gLp, kLp;
    };
    /** upsample and downsample of four cores at once, one per lane, each as its own call computes
     * it, their histories taken over by `held` (see LaneOversampling); the cores share their
     * oversampling. The samples at the oversampled rate lane by lane: xs[t], ys[t]. The
     * first `distinct` cores are distinct; each lane beyond repeats lane i % distinct with the
     * same input (and gets no output). */
    static int upsampleHeld(LaneOversampling& held, const std::array<SoftCore*, 4>& cores,
                            const std::array<float, 4>& x, LaneSamples& xs, int distinct = 4);
    static void downsampleHeld(LaneOversampling& held, const std::array<SoftCore*, 4>& cores,
                               const LaneSamples& ys, std::array<float, 4>& out, int distinct = 4);
    /** upsampleHeld and downsampleHeld of G full groups side by side: group g's cores at cores[4 g..],
     * its holder held[g], its inputs x[4 g..], its samples xs[g] and ys[g], its outputs out[4 g..]. */
    template <int G>
    static int upsampleHeldGroups(LaneOversampling* held, SoftCore* const* cores, const float* x,
                                  LaneSamples* xs, int distinct = 4);
    template <int G>
    static void downsampleHeldGroups(LaneOversampling* held, SoftCore* const* cores, const LaneSamples* ys,
                                     float* out, int distinct = 4);
    /** stageLanes of G groups whose cores held[g] holds (as upsampleHeldGroups left them): their
     * filter states stay in the holders' lanes. */
    template <int G>
    static void stageHeldGroups(LaneOversampling* held, SoftCore* const* cores, const LaneStage* const* in,
                                int n, const LaneSamples* xs, LaneSamples* ys, KeptShape* kept,
                                uint64_t generation);
    /** Takes the core's oversampling histories back from a LaneOversampling holding them. */
    void releaseLanes();

    /** Whether cores can run their stages together: the same family, clip and oversampling. */
    static bool canRunTogether(std::span<SoftCore* const> cores);
    static bool canRunFour(const std::array<SoftCore*, 4>& cores);
    /** n stages of four cores, one per lane, each as `stage` computes it: out[core][sample]. */
    static void stageFour(const std::array<SoftCore*, 4>& cores, const std::array<LaneStage, 4>& in, int n,
                          std::array<std::array<float, 8>, 4>& out);
    /** stageFour of two groups of four cores, run side by side. */
    static void stageEight(const std::array<SoftCore*, 8>& cores, const std::array<LaneStage, 8>& in, int n,
                           std::array<std::array<float, 8>, 8>& out);
    /** The stages of G groups of four cores side by side, the samples lane by lane: xs[group][t]
     * (the `x` of `in` unread), ys[group][t]. */
    template <int G>
    static void stageLanes(SoftCore* const* cores, const LaneStage* const* in, int n, const LaneSamples* xs,
                           LaneSamples* ys);
    /** stageLanes with each group's constants taken from kept[group] while it holds them for
     * `generation`, and gathered into it otherwise. */
    template <int G>
    static void stageLanes(SoftCore* const* cores, const LaneStage* const* in, int n, const LaneSamples* xs,
                           LaneSamples* ys, KeptShape* kept, uint64_t generation);

    /** Filter, DC blocker, shelf and oversampling state, `lastInput`, `ditherSign`. */
    void clear();
    void clearOversampling();
    /** Zeroes tiny states: all when limited and below 1e-9, else each below 1e-20. */
    void flushDenormals();
    bool stateFinite() const;

    int activeOversampling() const { return activeOversampling_; }
    float tuneRatio() const { return tuneRatio_; }
    float drive() const { return drive_; }
    float driveGain() const { return driveGain_; }
    float driveClip() const { return driveClip_; }
    bool driveActive() const { return driveActive_ != 0; }

  private:
    friend class LaneOversampling;
    friend struct steps::OneShape;

    static constexpr float kOuterUpCentre = 0.9999017f;  // twice the outer centre tap
    static constexpr float kInnerUpCentre = 1.f;         // twice the inner centre tap

    struct Section {
        float s1 = 0.f, s2 = 0.f, v = 0.f;
    };

    struct LaneGroup;
    static void gatherShape(LaneShape& sh, SoftCore* const* cores);
    static void gatherGroup(LaneGroup& group, SoftCore* const* cores, const LaneStage* const* in);
    static void gatherCoefs(LaneGroup& group, const LaneStage* const* in);
    static void scatterGroup(const LaneGroup& group, SoftCore* const* cores);
    template <int G>
    static void stageGroups(LaneOversampling* held, SoftCore* const* cores, const LaneStage* const* in, int n,
                            const LaneSamples* xs, LaneSamples* ys, KeptShape* kept, uint64_t generation);
    template <int G, bool Korg, bool Clip>
    static void stepGroups(LaneGroup* groups, int n, const LaneSamples* xs, LaneSamples* ys);

    /** The constant of a stage that a lane of LaneShape holds as `field`, read where the stage
     * needs it (the field is a constant there, so the tests fold away). */
    [[gnu::always_inline]] float shapeField(float ShapeOf<0>::*field) const {
        using S = ShapeOf<0>;
        if (field == &S::satGain) return satGain_;
        if (field == &S::asym) return asym_;
        if (field == &S::quartic) return quartic_;
        if (field == &S::outLevel) return outLevel_;
        if (field == &S::outLevelInv) return outLevelInv_;
        if (field == &S::bandMix) return voicing.bandMix;
        if (field == &S::korgBias) return korgBias_;
        if (field == &S::korgGain) return korgGain_;
        if (field == &S::korgGainInv) return korgGainInv_;
        if (field == &S::korgBiasSigmoid) return korgBiasSigmoid_;
        if (field == &S::korgSlopeInv) return korgSlopeInv_;
        if (field == &S::korgThreshold) return korgThreshold_;
        if (field == &S::korgSpan) return korgSpan_;
        if (field == &S::korgSpanInv) return korgSpanInv_;
        if (field == &S::clipScale) return clipScale;
        if (field == &S::clipScaleInv) return clipScaleInv;
        return clipThreshold;
    }
    float driveClipper(float x);
    /** The input as the oversampling takes it: drive clipped, dither added. */
    float conditionInput(float x);
    /** conditionInput of the four cores `held` holds, their last inputs and dither signs in its lanes. */
    static __m128 conditionHeld(LaneOversampling& held, SoftCore* const* four, const float* x);
    /** Zeroes tiny values among the n states as flushDenormals does. */
    static void flushStates(float* const* states, int n, bool limited);
    /** DC blocker and low shelf of the output at the base rate. */
    float dcAndShelf(float y);
    void deriveDrive();

    int32_t activeOversampling_ = 2;
    float tuneRatio_ = 1.f;
    float ditherSign_ = 1.f;
    float satGain_ = 1.f;   // u
    float asym_ = 0.f;      // a
    float quartic_ = 0.f;   // w
    float outLevel_ = 1.f;  // L
    float outLevelInv_ = 1.f;
    float korgThreshold_ = 0.f;
    float korgSpan_ = 1.f;
    float korgSpanInv_ = 1.f;
    float korgGain_ = 1.f;  // G
    float korgGainInv_ = 1.f;
    float korgBias_ = 0.f;         // b
    float korgBiasSigmoid_ = 0.f;  // Tb
    float korgSlopeInv_ = 1.f;
    // 0 or 1, as an int: a store of a byte may alias anything for the compiler, which would then
    // read again whatever it kept of other objects (the owner copies the drive to every core).
    int32_t driveActive_ = 0;
    float drive_ = 0.f;
    float lastInput_ = 0.f;
    float driveGain_ = 1.f;
    float driveClip_ = 1.f;

    Section hp_, lp_;
    DcShelfState<0> dc_{0.f, 0.f, 0.f, 0.f};
    DcShelfCoefs<0> dcCoefs_{0.f, 1.f, 0.f, 0.f, 0.f, 0.f};

    copperlad::HalfbandUp<24> outerUp_;
    copperlad::HalfbandDown<24> outerDown_;
    copperlad::HalfbandUp<8> innerUp_[2];
    copperlad::HalfbandDown<8> innerDown_[2];
    LaneOversampling* heldBy_ = nullptr;
    int32_t heldLane_ = 0;  // the first lane of heldBy_ that holds this core
};

/** The oversampling histories of four cores kept lane by lane (lane i: core i), so a halfband sum
 * reads one vector per tap in the order the one-core sum takes, and gives the same bits; and
 * beside them the cores' other running states (filter sections, clipper input, dither sign, DC
 * blocker and shelf), so they are not gathered and scattered every sample. While it holds them
 * the cores' own copies are stale: whatever else reads or changes them first has them written back
 * (SoftCore::releaseLanes), or, for stateFinite and flushDenormals, works on the lanes. A core may
 * fill several lanes that then run the same inputs; they hold the same bits, and each writes them
 * back. */
class LaneOversampling {
  public:
    LaneOversampling();

    /** Takes over the histories of four cores, giving back any held before. */
    void hold(const std::array<SoftCore*, 4>& cores) {
        if (!holding_ || cores != cores_) take(cores);
    }
    /** Bit i: SoftCore::stateFinite of the core in lane i. */
    uint32_t finiteLanes() {
        if (!finiteKnown_) findFinite();
        return finite_;
    }
    /** Writes the histories back into their cores and lets them go. */
    void release();
    /** n (1, 2, 4 or 8) samples per lane for one, for G holders side by side: the sums of one
     * overlap the chains of adds of the others. Returns n. */
    template <int G>
    static int upsample(LaneOversampling* const* held, int n, const __m128* x, LaneSamples* xs);
    template <int G>
    static void downsample(LaneOversampling* const* held, int n, const LaneSamples* ys, __m128* out);

  private:
    friend class SoftCore;

    /** SoftCore::stateFinite of the core in `lane`. */
    bool finite(int lane) { return (finiteLanes() >> lane & 1u) != 0; }
    void findFinite();
    void take(const std::array<SoftCore*, 4>& cores);
    /** SoftCore::flushDenormals of `core`, in every lane that holds it. */
    void flushDenormals(const SoftCore& core);
    /** The DC blocker and low shelf of four lanes at the base rate. */
    __m128 dcAndShelf(__m128 y);

    template <int M>
    using Kernel = copperlad::HalfbandLaneKernel<M>;
    template <int M>
    using Ring = copperlad::HalfbandLaneRing<M>;
    /** The outer 2x stage and `Levels` inner ones. */
    template <int G, int Levels>
    static int upsampleLevels(LaneOversampling* const* held, const __m128* x, LaneSamples* xs);
    template <int G, int Levels>
    static void downsampleLevels(LaneOversampling* const* held, const LaneSamples* ys, __m128* out);
    /** Every history of the held cores into the lanes, or back out of them. */
    template <bool ToLanes>
    void transfer();
    template <bool ToLanes, int M>
    static void transfer(Ring<M>& ring, const std::array<copperlad::HalfbandRing<M>*, 4>& cores);

    Kernel<24> outer_;
    Kernel<8> inner_;
    std::array<SoftCore*, 4> cores_{};
    bool holding_ = false;
    Ring<24> outerUp_, outerDownB_;
    Ring<12> outerDownA_;
    std::array<Ring<8>, 2> innerUp_, innerDownB_;
    std::array<Ring<4>, 2> innerDownA_;
    // The states beside the histories: hp s1, s2, v, lp s1, s2, v; the clipper's last input and the
    // dither's sign; the DC blocker's and the shelf's x1, y1, z1, z2, and their coefficients r, b0,
    // b1, b2, a1, a2 (the cores give up their lanes when these change).
    __m128 sections_[6]{};
    __m128 lastInput_{}, ditherSign_{};
    // The lanes whose cores dither, read when the cores are taken (a core changes its dither only
    // with its coefficients, when it gives up its lanes).
    __m128 ditherOn_{};
    bool anyDither_ = false;
    DcShelfState<1> dc_{};
    DcShelfCoefs<1> dcCoefs_{};
    // finite(): a bit per lane, valid while finiteKnown_.
    uint32_t finite_ = 0;
    bool finiteKnown_ = false;
};

}  // namespace kq31
