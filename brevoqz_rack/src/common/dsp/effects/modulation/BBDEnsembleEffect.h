#pragma once
// The Ensemble: a stereo ensemble chorus of three delay voices, each swept by a slow and a fast sine
// LFO (the voices 120 degrees apart), read through a digital delay with sinc interpolation or one of
// six bucket-brigade models of 128 to 4096 stages; soft saturation and high-passed feedback at the
// input, the bucket-brigade nonlinearity on the voices, an optional reconstruction low-pass, stereo
// width and dry/wet mix. The left output hears voices 0 and 1, the right voices 1 and 2.

#include <string>

#include "basic_blocks/SSESincDelayLine.h"
#include "dsp/effects/EffectBiquad.h"
#include "dsp/effects/SlotTableEffect.h"
#include "dsp/effects/ValueRamp.h"
#include "dsp/effects/kest/BBDDelayLine.h"
#include "dsp/effects/kest/BBDNonlin.h"
#include "effects/BlockRamp.h"

/** One LFO of one voice: a sine table (one for all of them) read once per block and ramped across it. */
struct EnsembleLFO {
    static constexpr int tableSize = 8192;

    ValueRamp output;  // the sine value
    ValueRamp depth;   // the depth parameter
    float phase{0.f};  // cycles; never reset after construction
};

/** Cut-off in Hz of the delay stages' input filter, from slot 0 ("Anti-Alias Filter") and the
 * "Clock Rate" six cells further on: a slot's value cells are consecutive. */
float calculateFilterParamFrequency(const float* values, BrevoStorage* storage);

class BBDEnsembleEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_ensemble, "Ensemble", "Ensemble"};
    enum Param {
        AntiAliasFilter,
        Frequency1,
        Depth1,
        Frequency2,
        Depth2,
        Type,
        ClockRate,
        Saturation,
        Feedback,
        Width,
        Mix,
        ReconstructionFilter
    };
    using Biquad = EffectBiquad;
    // Stage count by Type; the digital delay (0) times itself as 512 stages.
    static constexpr int stage_counts[7] = {512, 128, 256, 512, 1024, 2048, 4096};

    BBDEnsembleEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "Ensemble"; }
    void init() override;
    void suspend() override { init(); }
    void sampleRateReset() override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;

    /** Filter coefficients once per block; at init from the slot's stored values. */
    void setvars(bool first);
    void process_sinc_delays(const float* dataL, const float* dataR, float centreDelayMs, float modDepthMs);
    /** The digital delay's centre and the spans of its two LFOs, in samples at the rate fs. */
    struct DigitalDelayLengths {
        float base, span1, span2;
    };
    static DigitalDelayLengths digitalDelayLengths(float centreDelayMs, float modDepthMs, double fs);
    template <int N>
    void processBBDBlock(float modDepthMs, float centreDelayMs, const float* dataL, const float* dataR,
                         BBDDelayLine<N> (&lines)[4]);

    vlk::effects::core::BlockRamp width_ramp;
    vlk::effects::core::BlockRamp mix_ramp;
    alignas(16) float wet_left[block_size]{};
    alignas(16) float wet_right[block_size]{};
    EnsembleLFO lfos[2][3];
    vlk::basic_blocks::dsp::SSESincDelayLine<8192> sinc_delay_left;
    vlk::basic_blocks::dsp::SSESincDelayLine<8192> sinc_delay_right;
    BBDDelayLine<128> bbd_lines_128[4];
    BBDDelayLine<256> bbd_lines_256[4];
    BBDDelayLine<512> bbd_lines_512[4];
    BBDDelayLine<1024> bbd_lines_1024[4];
    BBDDelayLine<2048> bbd_lines_2048[4];
    BBDDelayLine<4096> bbd_lines_4096[4];
    BBDNonlin nonlin;
    int block_counter{0};
    float feedback_left{0.f};
    float feedback_right{0.f};
    Biquad feedback_highpass[2];
    Biquad reconstruction_lowpass[2];
    Biquad antialias_lowpass;
    // The omega each section was last designed for (NaN: none): every block asks for its design, and
    // one that has not moved would set the very targets the section already holds.
    double feedback_omega[2];
    double reconstruction_omega[2];
    double antialias_omega;

  private:
    /** Calls f on every one of the 24 delay lines, stage count by stage count, in index order. */
    template <typename F>
    void forEachLine(F&& f);
    void updateLFOs();
    /** The three voices' delays in seconds for each sample of a bucket-brigade block, the LFO ramps
     * advancing a step a sample as the block runs. */
    void voiceDelays(float spanA, float spanB, float centre, float (&delays)[block_size][3]);
    // Inline: each runs every engine sample.
    void advanceLFORamps() {
        for (auto& row : lfos)
            for (auto& lfo : row) {
                lfo.output.advance();
                lfo.depth.advance();
            }
    }
    /** Designs a section unless it already holds that design: a repeat changes nothing once the first
     * design of a reset section has snapped into place. */
    static void design(Biquad& f, double& designedOmega, double omega, double q, bool highpass);
    /** The Feedback value held at 0 from below, NaN reading as 0: the loop's gain is its square root. */
    float feedbackAtLeastZero() const;
    /** Voice v's delay in units of the two spans: the output times the depth of each of its LFOs. */
    float modulation(int row, int voice) const {
        return lfos[row][voice].output.value * lfos[row][voice].depth.value;
    }
};
