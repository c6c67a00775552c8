#pragma once
// The engine's LFO with its delay-attack-hold-decay-sustain-release envelope. Once per engine block
// `process_block` advances the phase and the envelope, evaluates the shape and writes three outputs:
// wave x envelope x amplitude, the wave, and the envelope (the Formula shape writes up to eight).
#include <cstdint>
#include <functional>

#include "FormulaModulationHelper.h"
#include "MSEGModulationHelper.h"
#include "basic_blocks/dsp/MinimalStandardRandom.h"
#include "ModulationSource.h"
#include "Parameter.h"
#include "PatchStorageTypes.h"

class BrevoStorage;
struct BrevoVoiceState;

enum lfo_type {
    lt_sine = 0,
    lt_tri,
    lt_square,
    lt_ramp,
    lt_noise,
    lt_snh,
    lt_envelope,
    lt_stepseq,
    lt_mseg,
    lt_formula,
    n_lfo_types
};

enum lfo_trigger_mode { lm_freerun = 0, lm_keytrigger, lm_random, n_lfo_trigger_modes };

/** Deform variants each shape offers (read by the LFO module). */
extern const int lt_num_deforms[n_lfo_types];

class LFOModulationSource : public ModulationSource {
  public:
    enum EnvelopeStage {
        lfoeg_delay = 1,
        lfoeg_attack,
        lfoeg_hold,
        lfoeg_decay,
        lfoeg_release,
        lfoeg_msegrelease,  // released without a release stage (MSEG and Formula shapes)
        lfoeg_stuck,        // resting: the level stays where the last stage left it
    };

    LFOModulationSource();
    ~LFOModulationSource() override;

    void assign(BrevoStorage* storage, LFOStorage* lfo, pdata* localdata, BrevoVoiceState* state,
                StepSequencerStorage* ss, MSEGStorage* ms, FormulaModulatorStorage* fs,
                bool is_display = false);

    const char* get_title() override { return "LFO"; }
    int get_type() override { return 3; }
    bool is_bipolar() override { return true; }
    int get_active_outputs() override;
    float get_output(int which) override { return outputs[which & 7]; }
    float get_output01(int which) override { return outputs[which & 7]; }
    void set_output(int which, float v) override { outputs[which & 7] = v; }

    void attack() override { attackFrom(0.f); }
    void retriggerEnvelope() { attackFrom(0.f); }
    void attackFrom(float level);
    void retriggerEnvelopeFrom(float level);
    void release() override;
    void initPhaseFromStartPhase();
    void process_block() override;
    void completedModulation();

    uint8_t retriggerFromCurrent{0};
    float restartLevel{0.f};
    float envelopeLevel{0.f};
    int envelopeStage{lfoeg_stuck};
    uint8_t triggerA{0}, triggerB{0};
    uint8_t attackedBefore{0};
    LFOStorage* lfoStorage{nullptr};
    BrevoVoiceState* voiceState{nullptr};
    BrevoStorage* storage{nullptr};
    StepSequencerStorage* stepSequencer{nullptr};
    MSEGStorage* msegStorage{nullptr};
    FormulaModulatorStorage* formulaStorage{nullptr};
    float outputs[8]{};
    Brevo::MSEG::EvaluatorState msegState;
    Brevo::Formula::EvaluatorState formulaState;
    float smoothingFactor{0.f};
    pdata* parameterValues{nullptr};
    uint8_t phaseInitialised{0};
    float phase{0.f};
    float noiseState1{0.f}, noiseState2{0.f};
    float stageProgress{0.f};
    float lastStepPhase{0.f};
    int cycleCount{0};
    int lastStep{-1};
    float rateMultiplier{1.f};
    float releaseStartLevel{0.f};
    float waveValue{0.f};
    float history[4]{};
    uint8_t isDisplaySource{0};
    int stepPosition{0};
    int shuffleToggle{0};
    int idxMagnitude{0}, idxRate{0}, idxAttack{0}, idxDecay{0}, idxDelay{0}, idxHold{0}, idxSustain{0},
        idxRelease{0}, idxStartPhase{0}, idxDeform{0};
    float smoothedOutputs[2]{};
    LfoRandom randomState;
    float randomLow{0.f}, randomHigh{1.f};
    std::function<float()> randomSource;
    // Seeds for the MSEG evaluator of each attack: drawn at binding from the storage's generator, so
    // that an attack on the audio thread never touches the platform's random device.
    StorageRandom msegSeedState;

  private:
    float value(int index) const { return parameterValues[index].f; }
    float drawUniform();
    void splitMsegPhase();
    int stepForCycle() const;
    float correlatedNoise(float k);
    void shiftHistory(float newest);
    void raiseStepTriggers(int step);
    void advanceStep();
    void fillFormulaInputs();
    void startShape(bool firstAttack, int startStep);
    float phaseIncrement() const;
    void advanceEnvelope();
    void levelWithinStage(float e, float S);
    void enterNextStage(float S);
    bool wrapPhase();
    bool retriggerRising() const;
    void writeOutputs(float E, float W, float A);
    void writeEnvelopeShapeOutputs(float E, float W, float A);
    void evaluateShape(bool newCycle, float increment);
    void evaluateEnvelopeShape(float d, int T);
    void evaluateStepSequencer(float p, float d, int T, bool newCycle, float increment);
    float frozenStepFraction(float p);
    void evaluateFormula(float p);
    float stepSequencerValue(float f, float d, int type) const;
};
