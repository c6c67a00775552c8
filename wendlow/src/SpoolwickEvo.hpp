#pragma once

#include "SharedWord.hpp"

#include <rack.hpp>

#include <array>
#include <limits>

// Evolving phrase sequencer: four phrases of up to 16 steps play in turn,
// quantized to optional note sets, and drift by crossover and mutation after
// every round of phrase changes.
struct SpoolwickEvo : rack::engine::Module {
    static constexpr int kPhrases = 4;
    static constexpr int kSteps = 16;
    static constexpr int kPitchClasses = 12;
    static const char* const kNoteNames[kPitchClasses];

    enum ParamId {
        RUN_PARAM,
        LENGTH_PARAM,
        ENGINE_PARAM,
        RISE_PARAM,
        FALL_PARAM,
        PHRASE_ACTIVE_PARAM,                                 // 5..8
        ENTROPY_PARAM = PHRASE_ACTIVE_PARAM + kPhrases,      // 9..12
        NOTE_LEFT_PARAM = ENTROPY_PARAM + kPhrases,          // 13..24
        NOTE_RIGHT_PARAM = NOTE_LEFT_PARAM + kPitchClasses,  // 25..36
        NUM_PARAMS = NOTE_RIGHT_PARAM + kPitchClasses
    };
    enum InputId { CLOCK_INPUT, LINK_INPUT, NUM_INPUTS };
    enum OutputId { PITCH_OUTPUT, ENVELOPE_OUTPUT, NUM_OUTPUTS };
    enum LightId {
        RUNNING_LIGHT,
        PHRASE_ACTIVE_LIGHT,                            // 1..4
        RECALL_LIGHT = PHRASE_ACTIVE_LIGHT + kPhrases,  // 5..8
        DRIFT_LIGHT = RECALL_LIGHT + kPhrases,          // 9..12
        GAUSSIAN_LIGHT = DRIFT_LIGHT + kPhrases,        // 13
        MARKOV_LIGHT,
        INTERVAL_LIGHT,
        NOTE_LEFT_LIGHT,                                     // 16..27
        NOTE_RIGHT_LIGHT = NOTE_LEFT_LIGHT + kPitchClasses,  // 28..39
        NUM_LIGHTS = NOTE_RIGHT_LIGHT + kPitchClasses
    };

    enum StepType { Note = 0, Rest = 1, Tie = 2 };
    enum MutationEngine { ENGINE_GAUSSIAN = 0, ENGINE_MARKOV = 1, ENGINE_INTERVAL = 2, NUM_ENGINES = 3 };
    enum EnvelopeStage { ENV_IDLE = 0, ENV_RISE = 1, ENV_FALL = 2 };

    using NoteSet = std::array<bool, kPitchClasses>;

    // A quantized pitch: the chosen candidate in semitones and its pitch class.
    struct Quantized {
        bool found = false;
        float semitones = 0.f;
        int pitchClass = -1;
    };

    SpoolwickEvo();
    ~SpoolwickEvo() override;
    void process(const ProcessArgs& args) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;

    // Phrase engines: creation and mutation of the phrase store.
    void genesis();
    void seedPhrase(int p);
    void sealPhraseEnd(int p, float* pitches, int* types);
    float mutateStep(float v, int p);
    void breakQuantizerCollapse(int p, bool alsoRecall);
    void evolveAllPhrases();
    bool pickRecall(int p);
    const NoteSet& noteSetFor(int p) const;
    static Quantized quantizeToSet(float volts, const NoteSet& set);

    // Phrase store.
    float skeleton[kSteps] = {};
    float pitch[kPhrases][kSteps] = {};
    int stepType[kPhrases][kSteps] = {};
    float recallPitch[kPhrases][kSteps] = {};
    int recallType[kPhrases][kSteps] = {};
    SharedWord<int> length = 8;  // read by the panel's length display
    int lastLength = 8;
    int mutationEngine = ENGINE_GAUSSIAN;
    NoteSet noteActiveL = {};
    NoteSet noteActiveR = {};
    bool phraseActive[kPhrases] = {true, true, true, true};
    bool driftFlag[kPhrases] = {};

    // Playback.
    bool running = false;
    int stepIndex = 0;
    float outputPitch = 0.f;
    float envLevel = 0.f;
    int envStage = ENV_IDLE;
    bool holdEnvelope = false;
    float lfoPhase = 0.f;
    int currentPhrase = 0;
    bool recallMode = false;
    int passCount = 0;
    int phraseChangeCount = 0;
    float driftLevel[kPhrases] = {};
    float noteFlash[2][kPitchClasses] = {};
    // Whether a drift or note level may be above 0: the fades run only then.
    bool fading = false;

  private:
    float entropy(int p) const;
    // The event of step j of phrase p, shared by seeding and evolution: after a tie the step rests
    // without a draw; otherwise, with the step's event probability, it becomes a rest or a tie (both
    // keeping `value`) or a note that the mutation engine moves from `value`.
    void drawStepEvent(float e, int j, bool afterTie, int p, float& value, int& type);
    float shapePitch(float w) const;
    float mutateGaussian(float v, int p);
    float mutateMarkov(float v, int p);
    float mutateInterval(float v, int p);
    int activePhraseCount() const;
    // First active phrase after the current one, going round; -1 when none.
    int nextActivePhrase() const;
    void makeCurrent(int p);
    void playStep();
    void advanceLightFades(float dt);
    void updateLights();
    void advanceEnvelope(float dt);

    rack::dsp::SchmittTrigger runTrigger;
    rack::dsp::SchmittTrigger phraseTriggers[kPhrases];
    rack::dsp::SchmittTrigger engineTrigger;
    rack::dsp::SchmittTrigger noteTriggers[2][kPitchClasses];
    rack::dsp::SchmittTrigger clockTrigger;
    // The Length knob as last read (NaN before the first sample) and the length it gives.
    float lastLengthKnob = std::numeric_limits<float>::quiet_NaN();
    int knobLength = 8;
};
