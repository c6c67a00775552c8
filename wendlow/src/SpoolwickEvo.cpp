#include "SpoolwickEvo.hpp"
#include "SpoolwickEvoWidget.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

const char* const SpoolwickEvo::kNoteNames[kPitchClasses] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                             "F#", "G",  "G#", "A",  "A#", "B"};

namespace {
constexpr float kTriggerLow = 0.45f;
constexpr float kTriggerHigh = 0.55f;
constexpr int kPassesPerPhrase = 4;
constexpr float kPulseRate = 2.5f;      // Hz, current phrase light
constexpr float kDriftFadeTime = 7.f;   // seconds from full to dark
constexpr float kFlashDecayRate = 4.f;  // per second: a flash lasts 0.25 s
constexpr float kActiveNoteBrightness = 0.25f;
constexpr float kEnvelopePeak = 10.f;
constexpr float kInstantTime = 0.001f;
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

SpoolwickEvo::SpoolwickEvo() {
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, NUM_LIGHTS);
    configParam(RUN_PARAM, 0.f, 1.f, 0.f, "Run toggle");
    configParam(LENGTH_PARAM, 2.f, 16.f, 8.f, "Length (2-16 steps)");
    // The name lists a fourth engine, "AI", that the button never reaches: it cycles the three there are.
    configParam(ENGINE_PARAM, 0.f, 1.f, 0.f, "Cycle mutation engine (Gaussian/Markov/Interval/AI)");
    configParam(RISE_PARAM, 0.f, 4.f, 0.f, "Rise time", " s");
    configParam(FALL_PARAM, 0.f, 4.f, 0.5f, "Fall time", " s");
    for (int i = 0; i < kPhrases; ++i) {
        const std::string n = std::to_string(i + 1);
        configParam(PHRASE_ACTIVE_PARAM + i, 0.f, 1.f, 0.f, "Phrase " + n + " active toggle");
    }
    for (int i = 0; i < kPhrases; ++i) {
        const std::string n = std::to_string(i + 1);
        configParam(ENTROPY_PARAM + i, 0.f, 1.f, 0.25f,
                    "Phrase " + n +
                        " entropy (CW: more drift/less persist/more rests+ties, CCW: less drift/more "
                        "persist/fewer rests+ties)",
                    "%", 0.f, 100.f);
    }
    for (int k = 0; k < kPitchClasses; ++k) {
        configParam(NOTE_LEFT_PARAM + k, 0.f, 1.f, 0.f,
                    std::string("Note ") + kNoteNames[k] +
                        " (Left quantizer, optional: phrases 1&3, or all 4 if Right is off)");
    }
    for (int k = 0; k < kPitchClasses; ++k) {
        configParam(NOTE_RIGHT_PARAM + k, 0.f, 1.f, 0.f,
                    std::string("Note ") + kNoteNames[k] +
                        " (Right quantizer, optional: phrases 2&4, or all 4 if Left is off)");
    }
    configInput(CLOCK_INPUT, "Clock");
    configInput(LINK_INPUT, "Link CV (1V/oct external pitch to gently bias this module's mutations toward)");
    configOutput(PITCH_OUTPUT, "Pitch CV (1V/Oct)");
    configOutput(ENVELOPE_OUTPUT, "Envelope CV (0-10V)");

    configLight(RUNNING_LIGHT, "Running");
    for (int i = 0; i < kPhrases; ++i)
        configLight(PHRASE_ACTIVE_LIGHT + i, "Phrase " + std::to_string(i + 1) + " active");
    for (int i = 0; i < kPhrases; ++i)
        configLight(RECALL_LIGHT + i, "Phrase " + std::to_string(i + 1) + " recall active");
    for (int i = 0; i < kPhrases; ++i)
        configLight(DRIFT_LIGHT + i, "Phrase " + std::to_string(i + 1) + " drift active");
    configLight(GAUSSIAN_LIGHT, "Gaussian engine active");
    configLight(MARKOV_LIGHT, "Markov engine active");
    configLight(INTERVAL_LIGHT, "Interval-locked engine active");
    for (int k = 0; k < kPitchClasses; ++k)
        configLight(NOTE_LEFT_LIGHT + k, std::string("Note ") + kNoteNames[k] + " active (Left)");
    for (int k = 0; k < kPitchClasses; ++k)
        configLight(NOTE_RIGHT_LIGHT + k, std::string("Note ") + kNoteNames[k] + " active (Right)");

    genesis();
}

SpoolwickEvo::~SpoolwickEvo() = default;

int SpoolwickEvo::activePhraseCount() const {
    return static_cast<int>(std::count(std::begin(phraseActive), std::end(phraseActive), true));
}

int SpoolwickEvo::nextActivePhrase() const {
    for (int offset = 1; offset <= kPhrases; ++offset) {
        const int p = (currentPhrase + offset) % kPhrases;
        if (phraseActive[p]) return p;
    }
    return -1;
}

void SpoolwickEvo::makeCurrent(int p) {
    currentPhrase = p;
    recallMode = pickRecall(p);
    if (driftFlag[p]) {
        driftLevel[p] = 1.f;
        fading = true;
        driftFlag[p] = false;
    }
}

void SpoolwickEvo::playStep() {
    const int* types = recallMode ? recallType[currentPhrase] : stepType[currentPhrase];
    const int t = types[stepIndex];
    const int next = types[(stepIndex + 1) % length];
    if (t == Tie) {
        holdEnvelope = true;
        return;
    }
    holdEnvelope = (t != Rest) && (next == Tie);
    if (t == Rest) {
        if (envStage != ENV_IDLE) envStage = ENV_FALL;
        return;
    }
    // A note that finds the envelope still moving is skipped, not retriggered.
    if (envStage != ENV_IDLE) return;
    const float v = recallMode ? recallPitch[currentPhrase][stepIndex] : pitch[currentPhrase][stepIndex];
    const NoteSet& set = noteSetFor(currentPhrase);
    const Quantized q = quantizeToSet(v, set);
    if (q.found) {
        outputPitch = q.semitones / 12.f;
        const int side = (&set == &noteActiveL) ? 0 : 1;
        noteFlash[side][q.pitchClass] = 1.f;
        fading = true;
    } else {
        outputPitch = v;
    }
    envStage = ENV_RISE;
}

void SpoolwickEvo::advanceEnvelope(float dt) {
    if (envStage == ENV_RISE) {
        const float rise = params[RISE_PARAM].getValue();
        if (rise >= kInstantTime)
            envLevel += dt * kEnvelopePeak / rise;
        else
            envLevel = kEnvelopePeak;
        if (envLevel >= kEnvelopePeak) {
            envLevel = kEnvelopePeak;
            envStage = ENV_FALL;
        }
    } else if (envStage == ENV_FALL && !holdEnvelope) {
        const float fall = params[FALL_PARAM].getValue();
        if (fall >= kInstantTime)
            envLevel -= dt * kEnvelopePeak / fall;
        else
            envLevel = 0.f;
        if (envLevel <= 0.f) {
            envLevel = 0.f;
            envStage = ENV_IDLE;
        }
    }
}

void SpoolwickEvo::advanceLightFades(float dt) {
    lfoPhase += dt * kPulseRate;
    if (lfoPhase > 1.f) lfoPhase -= std::floor(lfoPhase);
    // Faded out, every level stays 0 until a drift or a note lights one again.
    if (!fading) return;
    uint32_t lit = 0;
    for (float& drift : driftLevel) {
        drift = std::max(drift - dt / kDriftFadeTime, 0.f);
        lit |= std::bit_cast<uint32_t>(drift);
    }
    const float flashStep = kFlashDecayRate * dt;
    for (auto& side : noteFlash)
        for (float& flash : side) {
            flash = std::max(flash - flashStep, 0.f);
            lit |= std::bit_cast<uint32_t>(flash);
        }
    fading = lit != 0;
}

void SpoolwickEvo::updateLights() {
    const float pulse = std::sin(kTwoPi * lfoPhase) * 0.5f + 0.5f;

    for (int i = 0; i < kPhrases; ++i) {
        float active = 0.f;
        if (phraseActive[i]) active = (i == currentPhrase) ? 0.4f + 0.6f * pulse : 0.4f;
        lights[PHRASE_ACTIVE_LIGHT + i].setBrightness(active);

        const bool playsRecall = (i == currentPhrase) && recallMode;
        lights[RECALL_LIGHT + i].setBrightness(playsRecall ? 1.f : 0.f);
        lights[DRIFT_LIGHT + i].setBrightness(playsRecall ? 0.f : driftLevel[i]);
    }

    const NoteSet* sets[2] = {&noteActiveL, &noteActiveR};
    const int firstLight[2] = {NOTE_LEFT_LIGHT, NOTE_RIGHT_LIGHT};
    for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < kPitchClasses; ++k) {
            const float base = (*sets[side])[k] ? kActiveNoteBrightness : 0.f;
            lights[firstLight[side] + k].setBrightness(std::max(noteFlash[side][k], base));
        }
    }

    lights[RUNNING_LIGHT].setBrightness(running ? 1.f : 0.f);
    lights[GAUSSIAN_LIGHT].setBrightness(mutationEngine == ENGINE_GAUSSIAN ? 1.f : 0.f);
    lights[MARKOV_LIGHT].setBrightness(mutationEngine == ENGINE_MARKOV ? 1.f : 0.f);
    lights[INTERVAL_LIGHT].setBrightness(mutationEngine == ENGINE_INTERVAL ? 1.f : 0.f);
}

void SpoolwickEvo::process(const ProcessArgs& args) {
    const float dt = args.sampleTime;

    // Rounded again only when the knob moves; the length is still written every sample.
    const float lengthKnob = params[LENGTH_PARAM].getValue();
    if (lengthKnob != lastLengthKnob) {
        lastLengthKnob = lengthKnob;
        knobLength = std::clamp(static_cast<int>(std::lround(lengthKnob)), 1, kSteps);
    }
    length = knobLength;
    if (length != lastLength) {
        lastLength = length;
        for (int p = 0; p < kPhrases; ++p) {
            sealPhraseEnd(p, pitch[p], stepType[p]);
            sealPhraseEnd(p, recallPitch[p], recallType[p]);
        }
    }

    bool justStarted = false;
    if (runTrigger.process(params[RUN_PARAM].getValue(), kTriggerLow, kTriggerHigh)) {
        running = !running;
        justStarted = running;
    }

#pragma GCC unroll 4
    for (int i = 0; i < kPhrases; ++i) {
        if (phraseTriggers[i].process(params[PHRASE_ACTIVE_PARAM + i].getValue(), kTriggerLow,
                                      kTriggerHigh)) {
            phraseActive[i] = !phraseActive[i];
            if (phraseActive[i]) seedPhrase(i);
        }
    }

    if (engineTrigger.process(params[ENGINE_PARAM].getValue(), kTriggerLow, kTriggerHigh))
        mutationEngine = (mutationEngine + 1) % NUM_ENGINES;

    bool noteEdge = false;
    // Unrolled: the knobs' atomic loads keep the compiler from unrolling it by itself.
#pragma GCC unroll 12
    for (int k = 0; k < kPitchClasses; ++k) {
        if (noteTriggers[0][k].process(params[NOTE_LEFT_PARAM + k].getValue(), kTriggerLow, kTriggerHigh)) {
            noteActiveL[k] = !noteActiveL[k];
            noteEdge = true;
        }
        if (noteTriggers[1][k].process(params[NOTE_RIGHT_PARAM + k].getValue(), kTriggerLow, kTriggerHigh)) {
            noteActiveR[k] = !noteActiveR[k];
            noteEdge = true;
        }
    }
    if (noteEdge) {
        for (int p = 0; p < kPhrases; ++p) breakQuantizerCollapse(p, false);
    }

    if (justStarted) genesis();

    if (!phraseActive[currentPhrase]) {
        const int next = nextActivePhrase();
        if (next >= 0 && next != currentPhrase) {
            makeCurrent(next);
            stepIndex = length - 1;
            passCount = 0;
        }
    }

    const bool clock = clockTrigger.process(inputs[CLOCK_INPUT].getVoltage(0), kTriggerLow, kTriggerHigh);

    if (!running) {
        stepIndex = 0;
        envStage = ENV_IDLE;
        holdEnvelope = false;
        passCount = 0;
        envLevel = 0.f;
    } else if (clock) {
        const int active = activePhraseCount();
        stepIndex = (stepIndex + 1) % length;
        if (stepIndex == 0 && active > 0 && ++passCount >= kPassesPerPhrase) {
            passCount = 0;
            const int next = nextActivePhrase();
            makeCurrent(next >= 0 ? next : currentPhrase);
            if (++phraseChangeCount >= active) {
                phraseChangeCount = 0;
                evolveAllPhrases();
            }
        }
        playStep();
    }

    advanceLightFades(dt);
    updateLights();
    advanceEnvelope(dt);

    outputs[PITCH_OUTPUT].setVoltage(running ? outputPitch : 0.f);
    outputs[ENVELOPE_OUTPUT].setVoltage(envLevel);
}

json_t* SpoolwickEvo::dataToJson() {
    json_t* root = json_object();
    json_t* left = json_array();
    json_t* right = json_array();
    for (int k = 0; k < kPitchClasses; ++k) {
        json_array_append_new(left, json_boolean(noteActiveL[k]));
        json_array_append_new(right, json_boolean(noteActiveR[k]));
    }
    json_t* phrases = json_array();
    for (bool active : phraseActive) json_array_append_new(phrases, json_boolean(active));
    json_object_set_new(root, "noteActiveL", left);
    json_object_set_new(root, "noteActiveR", right);
    json_object_set_new(root, "phraseActive", phrases);
    json_object_set_new(root, "mutationEngine", json_integer(mutationEngine));
    return root;
}

// Reads up to `count` flags; only JSON true counts as true, and entries the
// array does not reach keep their values.
static void readFlags(json_t* root, const char* key, bool* flags, size_t count) {
    json_t* array = json_object_get(root, key);
    if (!json_is_array(array)) return;
    const size_t n = std::min(count, json_array_size(array));
    for (size_t i = 0; i < n; ++i) flags[i] = json_is_true(json_array_get(array, i));
}

void SpoolwickEvo::dataFromJson(json_t* root) {
    readFlags(root, "noteActiveL", noteActiveL.data(), kPitchClasses);
    readFlags(root, "noteActiveR", noteActiveR.data(), kPitchClasses);
    readFlags(root, "phraseActive", phraseActive, kPhrases);
    if (json_t* engine = json_object_get(root, "mutationEngine")) {
        const json_int_t value = json_integer_value(engine);
        if (value >= 0 && value < NUM_ENGINES) mutationEngine = static_cast<int>(value);
    }
}

rack::plugin::Model* modelSpoolwickEvo = rack::createModel<SpoolwickEvo, SpoolwickEvoWidget>("spoolwick-evo");
