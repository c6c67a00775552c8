#pragma once
// The stereo delay: two 2^19-sample sinc lines, a time per side with a common tweak, feedback and
// cross-feedback through a high-cut and a low-cut filter, a sine LFO on both times, a clipper on
// what leaves the lines, and dry/wet. A clock (quarter-note pulses or a tempo voltage) turns the
// two times into note values. Mono: polyphonic inputs are summed.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>

#include <rack.hpp>

#include "BrevoStorage.h"
#include "framework/ClockProcessor.h"
#include "framework/ModulationAssistant.h"
#include "framework/QZModule.h"
#include "basic_blocks/SSESincDelayLine.h"
#include "delay/DelayLineSupport.h"
#include "rackhelpers/ModuleConnector.h"

namespace vlk::brevoqz_rack::delay {

class Delay : public modules::QZModule, public rackhelpers::module_connector::NeighborConnectable_V1 {
  public:
    static constexpr int lineLength = 1 << 19;
    using Line = basic_blocks::dsp::SSESincDelayLine<lineLength>;
    using Filter = LoopFilter;

    enum ParamIds {
        TIME_L,
        TIME_R,
        TIME_TWEAK,
        FEEDBACK,
        CROSSFEED,
        LOCUT,
        HICUT,
        MOD_RATE,
        MOD_DEPTH,
        MIX,
        FIRST_DEPTH,
        CLIP_MODE = FIRST_DEPTH + 40,
        NUM_PARAMS
    };
    enum InputIds { INPUT_L, INPUT_R, CLOCK_IN, MOD_INPUT, NUM_INPUTS = MOD_INPUT + 4 };
    enum OutputIds { OUTPUT_L, OUTPUT_R, NUM_OUTPUTS };
    enum ClipMode : uint8_t { NO_CLIP = 0, SOFT_5V, SOFT_10V, HARD_10V };
    static constexpr int numModulated = 10;

    /** Seconds, or the note value a tempo-synced time snaps to. */
    struct DelayTimeParamQuantity : rack::engine::ParamQuantity {
        std::string getDisplayValueString() override;
        void setDisplayValue(float v) override;
    };
    /** The rate knob's value squared, in Hz. */
    struct QuadRateParamQuantity : rack::engine::ParamQuantity {
        std::string getDisplayValueString() override;
        void setDisplayValue(float v) override;
    };

    float span[numModulated]{};
    float spanInv[numModulated]{};
    // The parameters padded to whole groups of four, for the modulation's four-lane sums.
    static constexpr int paddedModulated = (numModulated + 3) / 4 * 4;
    // depth[j][p]: modulation input j's depth on parameter p (0 on the padding).
    alignas(16) float depth[4][paddedModulated]{};
    // The depth knobs the depths were last worked out from: the constructor's from the knobs as
    // configured.
    modules::DepthKnobBits<numModulated> depthKnobs;
    alignas(16) float values[numModulated]{};
    alignas(16) float modValues[paddedModulated]{};
    // The modulation each knob shows, copied by the audio thread for the panel's rings.
    std::array<std::atomic<float>, numModulated> shownMod{};
    modules::ClockProcessor<Delay> clockProc;
    std::unique_ptr<Line> lineL, lineR;
    std::unique_ptr<Filter> hiCut, loCut;
    /** The cutoff a loop filter was last designed for. The design is a function of the cutoff's
     * bits alone, and a filter past its first design only takes the targets from it, so the same
     * bits again would store the targets it already holds. */
    struct DesignedCutoff {
        uint64_t bits = 0;
        bool known = false;
        bool moved(const Filter& f, double omega) {
            const auto now = std::bit_cast<uint64_t>(omega);
            // A filter that takes its next design at once (after a reset) is designed again.
            if (known && bits == now && !f.snap_next) return false;
            bits = now;
            known = true;
            return true;
        }
    };
    DesignedCutoff hiCutDesign, loCutDesign;
    /** Whether a loop filter's coefficients were found at rest since its last design: each sample
     * then skips the glide and the search for the rest. */
    bool hiCutRests = false, loCutRests = false;
    // Whether modValues and shownMod hold the zeros of an unpatched modulation since the last sample
    // that had a modulation input patched.
    bool modulationZeroed = false;
    std::atomic<bool> tempoSyncActive{false};  // read by the time quantities on the interface side
    int32_t blockPos = 0;
    float syncedTimeL = 0.f, syncedTimeR = 0.f;
    float lfoValue = 0.f, lfoStep = 0.f, lfoPhase = 0.f;
    uint8_t clipMode = HARD_10V;

    Delay();
    ~Delay() override = default;

    void process(const ProcessArgs& args) override;
    std::string getName() override { return "Delay"; }
    void moduleSpecificSampleRateChange() override;
    float modulationDisplayValue(int paramId) override {
        return paramId >= 0 && paramId < numModulated
                   ? shownMod[paramId].load(std::memory_order_relaxed) * spanInv[paramId]
                   : 0.f;
    }
    json_t* makeModuleSpecificJson() override;
    void readModuleSpecificJson(json_t* modJ) override;
    rackhelpers::module_connector::PairList getPrimaryInputs() override {
        return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"Input", {INPUT_L, INPUT_R}}};
    }
    rackhelpers::module_connector::PairList getPrimaryOutputs() override {
        return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"Output", {OUTPUT_L, OUTPUT_R}}};
    }

    /** A delay length in samples as the lines read it: within the written past of the line. */
    static float lineReadLength(float samples);
    /** The clipper of a clip mode on a value read from a line (engine units, 1 = 5 V). Inline: both
     * sides call it every sample. */
    static float clip(uint8_t mode, float x) {
        switch (mode) {
            case SOFT_5V: {
                const float v = std::clamp(x, -1.5f, 1.5f);
                return v - (4.f / 27.f) * v * v * v;
            }
            case SOFT_10V: {
                const float u = std::clamp(x, -3.f, 3.f) * 0.5f;
                return 2.f * u - (8.f / 27.f) * u * u * u;
            }
            case HARD_10V:
                return std::clamp(x, -2.f, 2.f);
            default:
                return x;
        }
    }

  private:
    /** The depths again, where a depth knob moved since the last reading. */
    void readDepths();
    void blockStep();
    /** Clears the lines and the loop filters' state after a sample that put a non-finite value into
     * a line or out of the module, and silences that sample. */
    void restartAfterNonFinite();

    // The pitch factor of the note a side last asked for: with the times still and no LFO depth the
    // note repeats every sample, and so would the table lookup.
    struct NotePitch {
        uint32_t noteBits = 0;
        bool known = false;
        float pitch = 0.f;
        float of(const BrevoStorage& s, float note) {
            const auto bits = std::bit_cast<uint32_t>(note);
            if (!known || bits != noteBits) {
                noteBits = bits;
                pitch = s.note_to_pitch_ignoring_tuning(note);
                known = true;
            }
            return pitch;
        }
    };
    NotePitch pitchL, pitchR;

    // The read point of the delay a side last asked for: a delay at rest falls on the same point of
    // its line every sample.
    struct ReadPoint {
        uint32_t delayBits = 0;
        bool known = false;
        Line::SincPoint point{};
        const Line::SincPoint& of(const Line& line, float delay) {
            const auto bits = std::bit_cast<uint32_t>(delay);
            if (!known || bits != delayBits) {
                delayBits = bits;
                point = line.sincPoint(lineReadLength(delay));
                known = true;
            }
            return point;
        }
    };
    ReadPoint readL, readR;
};

}  // namespace vlk::brevoqz_rack::delay
