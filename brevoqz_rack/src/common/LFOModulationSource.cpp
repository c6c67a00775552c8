#include "LFOModulationSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BrevoStorage.h"

const int lt_num_deforms[n_lfo_types] = {3, 3, 0, 3, 0, 2, 3, 2, 0, 3};

namespace {

float bend(float v, float d) {
    const float b = 0.5f * std::clamp(d, -3.f, 3.f);
    const float u = v - b * v * v + b;
    return b + u - b * u * u;
}

float fold(float v, float d) {
    const double twoPi = 2.0 * M_PI;
    float r = static_cast<float>(v + 4.5 * d * std::sin(twoPi * v) / twoPi);
    if (static_cast<double>(d) < -2.0 / 9.0) r = static_cast<float>(r / (1.0 - (d + 2.0 / 9.0) / 1.6));
    return r;
}

float shiftedFold(float v, float d) {
    const double twoPi = 2.0 * M_PI;
    const double w = v + 0.25;
    const float a = static_cast<float>(w + 4.5 * d * std::sin(twoPi * w) / twoPi);
    const float b = static_cast<float>(a - (d / twoPi + 0.25));
    return static_cast<float>(b / (1.0 + 0.5 * std::fabs(d)) - 0.06 * d);
}

// The place of a start phase within its cycle: its remainder below 1 (a start phase that reads as a
// whole number of cycles, or none at all, starts the cycle). Computed in one step, so a phase
// modulated to any size costs the same.
// Beyond this a float holds whole numbers only: a phase there has no place within its cycle.
constexpr float kWholeCyclesInFloat = 16777216.f;
// The most cycles the count holds.
constexpr double kCycleCountLimit = 2147483647.0;

float wrapToCycle(float p) {
    if (p >= 0.f && p < 1.f) return p;
    if (!std::isfinite(p)) return 0.f;
    const float r = p - std::floor(p);
    return r < 1.f ? r : 0.f;
}

// A restart level taken from an output that was not a number restarts from zero.
float finiteOrZero(float v) {
    return std::isfinite(v) ? v : 0.f;
}

// The envelope's power curve. A level past full, and a negative level under a whole exponent, take
// the power as it is; a negative level under any other exponent has no real power and bends as the
// mirror of its size, so the curve passes zero without a jump. A power past the float range (a level
// of a few with an exponent of eighty) continues as the level itself, as the curve at exponent 1.
double curvedLevel(float level, double k) {
    const double x = level;
    const double bent = x < 0.0 && std::trunc(k) != k ? -std::pow(-x, k) : std::pow(x, k);
    return std::fabs(bent) <= std::numeric_limits<float>::max() ? bent : x;
}

// Deform variants of Sine, Triangle and Sawtooth; any other variant leaves the value unchanged.
bool deformed(float v, float d, int type, float& out) {
    switch (type) {
        case 0:
            out = bend(v, d);
            return true;
        case 1:
            out = fold(v, d);
            return true;
        case 2:
            out = shiftedFold(v, d);
            return true;
        default:
            return false;
    }
}

float cubic(const float* h, float x) {
    const float A = h[0] - h[1] - h[3] + h[2];
    const float B = (h[3] - h[2]) - A;
    const float C = h[1] - h[3];
    return A * x * x * x + B * x * x + C * x + h[2];
}

// From h2 (previous) to h1 (current) at fraction x; the deform picks stepped, slewed, smooth or
// decaying transitions.
float slew(const float* h, float x, float d) {
    if (d > 0.5f) return (2.f * d - 1.f) * cubic(h, x) + (2.f - 2.f * d) * (x * h[1] + (1.f - x) * h[2]);
    if (d > -0.0001f) {
        const float t = std::clamp(x / (2.f * d + 0.00001f), 0.f, 1.f);
        return t * h[1] + (1.f - t) * h[2];
    }
    if (d > -0.5f) {
        const float t = std::clamp((1.f - x) / (-2.f * d + 0.00001f), 0.f, 1.f);
        return t * h[1];
    }
    const float t = std::clamp(x / (2.f * d + 2.f + 0.00001f), 0.f, 1.f);
    return (1.f - t) * h[1];
}

double roundHalfAway(double x) {
    return x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
}

}  // namespace

LFOModulationSource::LFOModulationSource() {
    formulaState = Brevo::Formula::EvaluatorState();
    Brevo::Formula::initEvaluatorState(formulaState);
}

LFOModulationSource::~LFOModulationSource() {
    Brevo::Formula::cleanEvaluatorState(formulaState);
}

int LFOModulationSource::get_active_outputs() {
    return lfoStorage && lfoStorage->shape.value.i == lt_formula ? 8 : 3;
}

float LFOModulationSource::drawUniform() {
    return randomState.nextIn(randomLow, randomHigh);
}

void LFOModulationSource::assign(BrevoStorage* s, LFOStorage* lfo, pdata* localdata, BrevoVoiceState* state,
                                 StepSequencerStorage* ss, MSEGStorage* ms, FormulaModulatorStorage* fs,
                                 bool is_display) {
    storage = s;
    lfoStorage = lfo;
    parameterValues = localdata;
    voiceState = state;
    stepSequencer = ss;
    msegStorage = ms;
    formulaStorage = fs;
    isDisplaySource = is_display;
    Brevo::Formula::cleanEvaluatorState(formulaState);
    if (isDisplaySource) msegState = Brevo::MSEG::EvaluatorState(2112u);

    waveValue = 0.f;
    stepPosition = 0;
    shuffleToggle = 0;
    envelopeLevel = 0.f;
    envelopeStage = lfoeg_stuck;
    stageProgress = 0.f;
    rateMultiplier = 1.f;
    triggerA = triggerB = 0;
    lastStepPhase = -1000.f;
    phaseInitialised = 0;

    idxMagnitude = lfo->magnitude.scene_index;
    idxRate = lfo->rate.scene_index;
    idxAttack = lfo->attack.scene_index;
    idxDecay = lfo->decay.scene_index;
    idxDelay = lfo->delay.scene_index;
    idxHold = lfo->hold.scene_index;
    idxSustain = lfo->sustain.scene_index;
    idxRelease = lfo->release.scene_index;
    idxStartPhase = lfo->start_phase.scene_index;
    idxDeform = lfo->deform.scene_index;

    if (isDisplaySource) {
        randomState.seed(46);
        msegSeedState.seed(2112);
    } else {
        randomState.seed(storage->rand_u32());
        msegSeedState.seed(storage->rand_u32());
        msegState = Brevo::MSEG::EvaluatorState(msegSeedState());
    }
    randomLow = -1.f;
    randomHigh = 1.f;
    randomSource = [this]() { return drawUniform(); };

    noiseState1 = noiseState2 = 0.f;
    std::fill(std::begin(history), std::end(history), 0.f);
    smoothedOutputs[0] = smoothedOutputs[1] = 0.f;
}

void LFOModulationSource::splitMsegPhase() {
    if (lfoStorage->shape.value.i == lt_mseg && msegStorage && msegStorage->editMode == 0 &&
        msegStorage->totalDuration > 1.f) {
        double scaled = static_cast<double>(phase) * msegStorage->totalDuration;
        double whole = std::floor(scaled);
        cycleCount = static_cast<int>(whole);
        phase = static_cast<float>(scaled - whole);
    }
}

void LFOModulationSource::initPhaseFromStartPhase() {
    phase = value(idxStartPhase);
    phaseInitialised = 1;
    if (lfoStorage->shape.value.i == lt_tri && lfoStorage->rate.deactivated && !lfoStorage->unipolar.value.b)
        phase += 0.25f;
    phase = wrapToCycle(phase);
    cycleCount = 0;
    splitMsegPhase();
}

int LFOModulationSource::stepForCycle() const {
    const int span = std::max(stepSequencer->loop_end - stepSequencer->loop_start + 1, 1);
    return stepSequencer->loop_start + cycleCount % span;
}

void LFOModulationSource::attackFrom(float level) {
    if (!isDisplaySource) msegState = Brevo::MSEG::EvaluatorState(msegSeedState());
    if (!phaseInitialised) initPhaseFromStartPhase();

    restartLevel = finiteOrZero(level);
    envelopeLevel = 0.f;
    envelopeStage = lfoeg_delay;
    stageProgress = 0.f;
    rateMultiplier = 1.f;
    const bool firstAttack = attackedBefore == 0;
    attackedBefore = 1;

    if (value(idxDelay) == lfoStorage->delay.min_value.f) {
        envelopeStage = lfoeg_attack;
        if (value(idxAttack) == lfoStorage->attack.min_value.f) {
            envelopeLevel = 1.f;
            envelopeStage = lfoeg_hold;
            if (value(idxHold) == lfoStorage->hold.min_value.f) envelopeStage = lfoeg_decay;
        }
    }

    const int shape = lfoStorage->shape.value.i;
    int startStep = 0;
    if (isDisplaySource) {
        phase = shape == lt_stepseq ? 0.f : lfoStorage->start_phase.value.f;
        splitMsegPhase();
    } else {
        float p0 = 0.f;
        if (shape != lt_stepseq) {
            p0 = wrapToCycle(value(idxStartPhase));
        }
        switch (lfoStorage->trigmode.value.i) {
            case lm_freerun: {
                double f = std::pow(2.0, static_cast<double>(value(idxRate)));
                if (lfoStorage->rate.isTempoSynced()) f *= storage->shownTempoSyncRatio();
                if (shape == lt_mseg && msegStorage && msegStorage->editMode == 0 &&
                    msegStorage->totalDuration > 1.f)
                    p0 *= msegStorage->totalDuration;
                double p = p0 + f * storage->songPosition * storage->tempoSyncRatioInv * 0.5;
                // A rate modulated out of any sane size counts no cycles: the phase starts them.
                if (!(std::fabs(p) < kCycleCountLimit)) p = p0;
                double whole = std::floor(p);
                phase = static_cast<float>(p - whole);
                cycleCount = static_cast<int>(whole);
                if (stepSequencer) startStep = stepForCycle();
                break;
            }
            case lm_keytrigger:
                phase = p0;
                cycleCount = 0;
                splitMsegPhase();
                break;
            case lm_random:
                phase = storage->rng.nextUnit();
                cycleCount = 0;
                splitMsegPhase();
                if (stepSequencer && stepSequencer->loop_end != 0)
                    startStep = (storage->rand_int_dist(storage->rng) % stepSequencer->loop_end) & 15;
                break;
            default:
                phase = 0.f;
                cycleCount = 0;
                break;
        }
    }
    startShape(firstAttack, startStep);
}

void LFOModulationSource::retriggerEnvelopeFrom(float level) {
    envelopeStage = lfoeg_delay;
    stageProgress = 0.f;
    restartLevel = finiteOrZero(level);
    if (value(idxDelay) == lfoStorage->delay.min_value.f) {
        envelopeStage = lfoeg_attack;
        if (value(idxAttack) == lfoStorage->attack.min_value.f) {
            envelopeLevel = 1.f;
            envelopeStage = lfoeg_hold;
            if (value(idxHold) == lfoStorage->hold.min_value.f) envelopeStage = lfoeg_decay;
        }
    }
}

void LFOModulationSource::release() {
    const Parameter& r = lfoStorage->release;
    if (r.value.f < r.max_value.f) {
        releaseStartLevel = envelopeLevel;
        if (retriggerFromCurrent == 1 && restartLevel != 0.f &&
            (envelopeStage == lfoeg_delay || envelopeStage == lfoeg_attack))
            releaseStartLevel =
                static_cast<float>(restartLevel + static_cast<double>(envelopeLevel) * (1.0 - restartLevel));
        stageProgress = 0.f;
        envelopeStage = lfoeg_release;
    } else if (lfoStorage->shape.value.i == lt_mseg || lfoStorage->shape.value.i == lt_formula) {
        envelopeStage = lfoeg_msegrelease;
    }
}

void LFOModulationSource::completedModulation() {
    if (lfoStorage && lfoStorage->shape.value.i == lt_formula)
        Brevo::Formula::cleanEvaluatorState(formulaState);
}

void LFOModulationSource::fillFormulaInputs() {
    const LFOStorage& l = *lfoStorage;
    formulaState.del = l.delay.value_to_normalized(value(idxDelay));
    formulaState.a = l.attack.value_to_normalized(value(idxAttack));
    formulaState.h = l.hold.value_to_normalized(value(idxHold));
    formulaState.dec = l.decay.value_to_normalized(value(idxDecay));
    formulaState.s = l.sustain.value_to_normalized(value(idxSustain));
    formulaState.r = l.release.value_to_normalized(value(idxRelease));
    formulaState.rate = value(idxRate);
    formulaState.amp = value(idxMagnitude);
    formulaState.phase = value(idxStartPhase);
    formulaState.deform = value(idxDeform);
    formulaState.tempo = storage->shownTempoSyncRatio() * 120.f;
    formulaState.songpos = static_cast<float>(storage->songPosition);
}

void LFOModulationSource::process_block() {
    const int shape = lfoStorage->shape.value.i;
    if (!phaseInitialised || (lfoStorage->trigmode.value.i == lm_keytrigger && lfoStorage->rate.deactivated))
        initPhaseFromStartPhase();
    triggerA = triggerB = 0;

    const float increment = phaseIncrement();
    phase += rateMultiplier * increment;
    if (increment == 0.f && shape == lt_stepseq && phase == 0.f) phase = 0.001f;
    if (envelopeStage != lfoeg_msegrelease && envelopeStage != lfoeg_stuck) advanceEnvelope();
    const bool newCycle = wrapPhase();

    float E = lfoStorage->delay.deactivated ? 1.f : envelopeLevel;
    evaluateShape(newCycle, increment);

    const bool unipolar = lfoStorage->unipolar.value.b;
    float W = waveValue;
    if (unipolar) W = shape == lt_stepseq ? std::max(waveValue, 0.f) : 0.5f + 0.5f * waveValue;
    const float A = std::clamp(lfoStorage->magnitude.get_extended(value(idxMagnitude)), -3.f, 3.f);

    if (shape == lt_formula) {
        // The formula wrote its own outputs while it was evaluated.
        triggerA = formulaState.retrigger_FEG;
        triggerB = formulaState.retrigger_AEG;
        return;
    }
    writeOutputs(E, W, A);
    if (shape == lt_envelope) writeEnvelopeShapeOutputs(E, W, A);
}

// The phase step of one block: none while the rate is off, else from the tempo or the rate table.
float LFOModulationSource::phaseIncrement() const {
    if (lfoStorage->rate.deactivated) return 0.f;
    if (lfoStorage->rate.isTempoSynced())
        return static_cast<float>(std::pow(2.0, static_cast<double>(value(idxRate))) * 16.0 *
                                  storage->sampleRateOversampledInv) *
               storage->shownTempoSyncRatio();
    return storage->envelope_rate_linear_nowrap(-value(idxRate));
}

// One block of the current stage: its progress by the stage time's rate, then the level within it
// or, once the stage is through, the next stage.
void LFOModulationSource::advanceEnvelope() {
    static constexpr int stageParameter[] = {0, 0, 1, 2, 3, 4};
    const Parameter* stageRecords[] = {&lfoStorage->delay, &lfoStorage->attack, &lfoStorage->hold,
                                       &lfoStorage->decay, &lfoStorage->release};
    const int stageIndex[] = {idxDelay, idxAttack, idxHold, idxDecay, idxRelease};
    const int k = stageParameter[envelopeStage];
    float rate = storage->envelope_rate_linear_nowrap(value(stageIndex[k]));
    if (stageRecords[k]->isTempoSynced()) rate *= storage->shownTempoSyncRatio();
    stageProgress += rate;
    const float e = stageProgress;
    const float S = value(idxSustain);
    if (e <= 1.f)
        levelWithinStage(e, S);
    else
        enterNextStage(S);
}

void LFOModulationSource::levelWithinStage(float e, float S) {
    switch (envelopeStage) {
        case lfoeg_delay:
            envelopeLevel = 0.f;
            break;
        case lfoeg_attack:
            envelopeLevel = e;
            break;
        case lfoeg_hold:
            envelopeLevel = 1.f;
            break;
        case lfoeg_decay:
            envelopeLevel = (1.f - e) + S * e;
            break;
        case lfoeg_release:
            envelopeLevel = (1.f - e) * releaseStartLevel;
            break;
    }
}

void LFOModulationSource::enterNextStage(float S) {
    stageProgress = 0.f;
    switch (envelopeStage) {
        case lfoeg_delay:
            envelopeStage = lfoeg_attack;
            envelopeLevel = 0.f;
            break;
        case lfoeg_attack:
            envelopeStage = lfoeg_hold;
            envelopeLevel = 1.f;
            break;
        case lfoeg_hold:
            envelopeStage = lfoeg_decay;
            envelopeLevel = 1.f;
            break;
        case lfoeg_decay:
            envelopeStage = lfoeg_stuck;
            envelopeLevel = S;
            break;
        case lfoeg_release:
            envelopeStage = lfoeg_stuck;
            envelopeLevel = 0.f;
            break;
    }
}

// Brings the phase back into its cycle, counting the cycles it passed; true when a cycle began.
bool LFOModulationSource::wrapPhase() {
    // A rate modulated to any size or to no number at all: the cycle starts over rather than
    // stepping a count no integer holds.
    if (!(std::fabs(phase) < kWholeCyclesInFloat)) {
        phase = wrapToCycle(phase);
        cycleCount += 1;
        return true;
    }
    if (phase >= 1.f && phase < 2.f) {
        phase -= 1.f;
        cycleCount += 1;
        return true;
    }
    if (phase >= 2.f) {
        float whole;
        phase = std::modf(phase, &whole);
        cycleCount = static_cast<int>(static_cast<float>(cycleCount) + whole);
        return true;
    }
    if (phase < 0.f) {
        const int n = static_cast<int>(phase);
        const float q = static_cast<float>(1 - n) + phase;
        if (q >= 0.f && q < 1.f) {
            phase = q;
            cycleCount += n - 1;
        } else {
            phase = 0.f;
        }
        return true;
    }
    return false;
}

bool LFOModulationSource::retriggerRising() const {
    return retriggerFromCurrent == 1 && (envelopeStage == lfoeg_delay || envelopeStage == lfoeg_attack);
}

// The wave x envelope x amplitude, the wave and the envelope; a retrigger from the current level
// rises from that level rather than from zero.
void LFOModulationSource::writeOutputs(float E, float W, float A) {
    float O = 0.f;
    if (retriggerRising()) {
        O = restartLevel;
        E *= (1.f - restartLevel);
    }
    outputs[0] = (E + O) * A * W;
    if (lfoStorage->lfoExtraAmplitude == 1) {
        outputs[1] = W * A;
        outputs[2] = (E + O) * A;
    } else {
        outputs[1] = W;
        outputs[2] = E + O;
    }
}

// The Envelope shape's wave is the envelope itself: outputs 0 and 1 follow its curve, rising from a
// restart level shaped like the curve, and are smoothed unless the curve is stepped.
void LFOModulationSource::writeEnvelopeShapeOutputs(float E, float W, float A) {
    const bool rising = retriggerRising();
    const float O = rising ? restartLevel : 0.f;
    if (rising) E *= (1.f - restartLevel);
    const float W1 = outputs[1];
    const float c = restartLevel;
    // The shape's value is its curve divided by the level, scaled by the level again. A restart
    // from a level between takes that level shaped like the curve and rises from it; from silence
    // or from full level it keeps the plain offset (from full level: the wave times the amplitude).
    if (rising && c != 0.f && c != 1.f) {
        const float d = value(idxDeform);
        float q = c;
        if (lfoStorage->deform.deform_type == 0)
            q = d * c * c + (1.f - d) * c;
        else if (lfoStorage->deform.deform_type == 1)
            q = static_cast<float>(curvedLevel(c, d > 0 ? 1.0 + 9.0 * d : 1.0 / (1.0 + 4.0 * std::fabs(d))));
        const float unscaled = E / (1.f - c);
        outputs[1] = q + (1.f - q) * unscaled * W1;
        outputs[0] = q + A * (1.f - q) * unscaled * W;
    } else {
        outputs[1] = O + E * W1;
    }
    if (retriggerFromCurrent == 1 && lfoStorage->deform.deform_type != 2) {
        for (int i = 0; i < 2; ++i) {
            // Past +-1 the one-pole smoother grows without bound; a saved factor out there (the
            // panel offers 0 to 0.95) is held at the edge, and one of no number smooths nothing.
            const double f =
                std::isnan(smoothingFactor) ? 0.0 : std::clamp<double>(smoothingFactor, -1.0, 1.0);
            // A smoother that was fed no number starts again from the present output.
            if (!std::isfinite(smoothedOutputs[i])) smoothedOutputs[i] = outputs[i];
            outputs[i] = static_cast<float>(f * smoothedOutputs[i] + (1.0 - f) * outputs[i]);
            smoothedOutputs[i] = outputs[i];
        }
    }
}

// ---- Shapes -------------------------------------------------------------------------------

float LFOModulationSource::correlatedNoise(float k) {
    // A correlation of no number draws uncorrelated values, and a state that took no number starts
    // the filter again, so one bad deform does not silence the noise for good.
    if (std::isnan(k)) k = 0.f;
    if (!std::isfinite(noiseState1) || !std::isfinite(noiseState2)) noiseState1 = noiseState2 = 0.f;
    const float x = 0.8f * std::fabs(k);
    float s = 2.f * x - x * x;
    // Both poles sit at -c, |s| from the origin. The Envelope shape passes 1 - |deform| as it is: a
    // deform modulated past -2 draws smoother up to |k| = 1.25 (deform -2.25), where s = 1 and a = 0
    // (the compensation divides by zero), then less correlated, from |k| = 2.5 (deform -3.5)
    // alternating, until |s| reaches 1 again at |k| = 1.25 (1 + sqrt 2) (deform about -4.02), past
    // which the filter grows without bound. Where the poles reach the unit circle the draw is
    // uncorrelated.
    if (!(std::fabs(s) < 1.f)) s = 0.f;
    const float c = k > 0 ? s : -s;
    const float a = 1.f - s;
    const float r = randomSource();
    noiseState1 = r * a - c * noiseState1;
    noiseState2 = noiseState1 * a - c * noiseState2;
    // The exact reciprocal square root: the same on every processor.
    return noiseState2 * (1.f / std::sqrt(a));
}

void LFOModulationSource::shiftHistory(float newest) {
    history[3] = history[2];
    history[2] = history[1];
    history[1] = history[0];
    history[0] = newest;
}

void LFOModulationSource::raiseStepTriggers(int step) {
    const uint64_t mask = stepSequencer->trigmask;
    const int s = step & 15;
    if (mask & (uint64_t(1) << s)) triggerA = triggerB = 1;
    if (mask & (uint64_t(1) << (16 + s))) triggerA = 1;
    if (mask & (uint64_t(1) << (32 + s))) triggerB = 1;
}

// Moves to the next step with the loop rule, the shuffle and the history of step values.
void LFOModulationSource::advanceStep() {
    stepPosition += 1;
    const float h =
        std::clamp(lfoStorage->start_phase.get_extended(value(idxStartPhase)), -1.99f, 1.99f) * 0.5f;
    shuffleToggle ^= 1;
    rateMultiplier = shuffleToggle == 1 ? 1.f / (1.f - h) : 1.f / (1.f + h);
    const int ls = stepSequencer->loop_start, le = stepSequencer->loop_end;
    if (le >= ls) {
        if (stepPosition > le) stepPosition = ls;
    } else if (stepPosition >= ls) {
        stepPosition = le + 1;
    }
    shiftHistory(stepSequencer->steps[stepPosition & 15]);
}

void LFOModulationSource::startShape(bool firstAttack, int startStep) {
    const int shape = lfoStorage->shape.value.i;
    const bool unipolar = lfoStorage->unipolar.value.b;
    if ((shape == lt_sine && unipolar) || (shape == lt_tri && !unipolar)) {
        phase += shape == lt_sine ? 0.75f : 0.25f;
        if (phase >= 1.f) {
            phase -= 1.f;
            cycleCount += 1;
        }
    }
    const float d = value(idxDeform);
    const bool prefill = firstAttack || lfoStorage->trigmode.value.i != lm_freerun;
    if (shape == lt_noise && prefill) {
        noiseState1 = noiseState2 = 0.f;
        const float k = std::clamp(d, -1.f, 1.f);
        correlatedNoise(k);
        correlatedNoise(k);
        history[3] = correlatedNoise(k) * phase;
        history[2] = correlatedNoise(k) * phase;
        history[1] = correlatedNoise(k) * phase;
        history[0] = correlatedNoise(k) * phase;
        phase = 0.f;
    } else if (shape == lt_snh && prefill) {
        noiseState1 = noiseState2 = 0.f;
        if (lfoStorage->deform.deform_type == 1) {
            history[3] = correlatedNoise(0.f);
            history[2] = correlatedNoise(0.f);
            history[1] = correlatedNoise(0.f);
            history[0] = correlatedNoise(0.f);
            waveValue = correlatedNoise(0.f);
        } else {
            correlatedNoise(std::clamp(value(idxDeform), -1.f, 1.f));
            correlatedNoise(std::clamp(value(idxDeform), -1.f, 1.f));
            waveValue = correlatedNoise(std::clamp(value(idxDeform), -1.f, 1.f));
        }
    } else if (shape == lt_stepseq && stepSequencer) {
        const float* steps = stepSequencer->steps;
        history[1] = steps[startStep & 15];
        history[2] = steps[(startStep - 1) & 15];
        history[3] = steps[(startStep - 2) & 15];
        stepPosition = startStep;
        const float h =
            std::clamp(lfoStorage->start_phase.get_extended(value(idxStartPhase)), -1.99f, 1.99f) * 0.5f;
        stepPosition += 1;
        const int ls = stepSequencer->loop_start, le = stepSequencer->loop_end;
        if (le >= ls) {
            if (stepPosition > le) stepPosition = ls;
        } else if (stepPosition >= ls) {
            stepPosition = le + 1;
        }
        shuffleToggle ^= 1;
        rateMultiplier = shuffleToggle == 1 ? 1.f / (1.f - h) : 1.f / (1.f + h);
        history[0] = steps[stepPosition & 15];
    } else if (shape == lt_formula) {
        formulaState.released = false;
        fillFormulaInputs();
        Brevo::Formula::prepareForEvaluation(storage, formulaStorage, formulaState, isDisplaySource);
    }
}

float LFOModulationSource::stepSequencerValue(float f, float d, int type) const {
    const float* h = history;
    float v;
    if (type == 1 && d > -0.0001f) {
        if (d > 0.5f) {
            const float L =
                f <= 0.5f ? (f + 0.5f) * h[1] + (0.5f - f) * h[2] : (f - 0.5f) * h[0] + (1.5f - f) * h[1];
            const float Q =
                0.5f * ((1.f - f) * (1.f - f) * h[2] + (-2.f * f * f + 2.f * f + 1.f) * h[1] + f * f * h[0]);
            v = (2.f * d - 1.f) * Q + (2.f - 2.f * d) * L;
        } else {
            const float k = 2.f * d + 0.00001f;
            if (f <= 0.5f) {
                const float t = std::clamp(0.5f - f / k, 0.f, 1.f);
                v = t * h[2] + (1.f - t) * h[1];
            } else {
                const float t = std::clamp(0.5f - (f - 1.f) / k, 0.f, 1.f);
                v = t * h[1] + (1.f - t) * h[0];
            }
        }
    } else {
        v = slew(h, f, d);
    }
    if (lfoStorage->unipolar.value.b && v < 0.f) v = 0.f;
    return v;
}

void LFOModulationSource::evaluateShape(bool newCycle, float increment) {
    const float p = phase;
    const float d = value(idxDeform);
    const int T = lfoStorage->deform.deform_type;
    float out;
    switch (lfoStorage->shape.value.i) {
        case lt_sine:
            if (deformed(storage->lookup_waveshape_warp(4, 2.f - 4.f * p), d, T, out)) waveValue = out;
            break;
        case lt_tri: {
            const float q = p > 0.5f ? 1.f - p : p;
            if (deformed(4.f * q - 1.f, d, T, out)) waveValue = out;
            break;
        }
        case lt_square:
            waveValue = p > 0.5f + 0.5f * d ? -1.f : 1.f;
            break;
        case lt_ramp:
            if (deformed(1.f - 2.f * p, d, T, out)) waveValue = out;
            break;
        case lt_noise:
            if (newCycle) shiftHistory(correlatedNoise(std::clamp(d, -1.f, 1.f)));
            waveValue = cubic(history, p);
            break;
        case lt_snh:
            if (T == 1) {
                if (newCycle) shiftHistory(correlatedNoise(0.f));
                waveValue = slew(history, p, d);
            } else if (newCycle) {
                waveValue = correlatedNoise(std::clamp(d, -1.f, 1.f));
            }
            break;
        case lt_envelope:
            evaluateEnvelopeShape(d, T);
            break;
        case lt_stepseq:
            if (stepSequencer) evaluateStepSequencer(p, d, T, newCycle, increment);
            break;
        case lt_mseg:
            if (!msegStorage) break;
            msegState.released = envelopeStage == lfoeg_release || envelopeStage == lfoeg_msegrelease;
            waveValue = Brevo::MSEG::valueAt(cycleCount, p, d, msegStorage, &msegState, false);
            triggerA = msegState.retrigger_FEG;
            triggerB = msegState.retrigger_AEG;
            break;
        case lt_formula:
            evaluateFormula(p);
            break;
        default:
            break;
    }
}

// The Envelope shape's curve over the level, divided by the level (the outputs scale it back).
void LFOModulationSource::evaluateEnvelopeShape(float d, int T) {
    const float L = envelopeLevel;
    if (T == 0) {
        waveValue = (1.f - d) + d * L;
    } else if (T == 1) {
        const double k = d > 0 ? 1.0 + 9.0 * d : 1.0 / (1.0 + 4.0 * std::fabs(d));
        double v = curvedLevel(L, k);
        waveValue = static_cast<float>(L != 0.f ? v / L : v);
    } else if (T == 2) {
        double v;
        if (d >= 0) {
            const double q = 24.0 * d;
            v = q > 1.0 ? roundHalfAway(L * q) / q : L;
        } else {
            v = L + 0.2 * static_cast<double>(correlatedNoise(1.f - std::fabs(d)));
        }
        waveValue = static_cast<float>(L != 0.f ? v / L : v);
    }
}

// A running sequence steps on each new cycle; a frozen one (rate 0) takes its step from the phase.
void LFOModulationSource::evaluateStepSequencer(float p, float d, int T, bool newCycle, float increment) {
    float f = p;
    if (increment != 0.f) {
        if (newCycle) {
            raiseStepTriggers(stepPosition);
            advanceStep();
        }
    } else {
        f = frozenStepFraction(p);
    }
    waveValue = stepSequencerValue(f, d, T);
}

// The step under a frozen phase, folded into the loop, with its neighbours in the history; returns
// the fraction through that step.
float LFOModulationSource::frozenStepFraction(float p) {
    const float x = 16.f * p;
    int step = static_cast<int>(x) & 15;
    const float f = x - static_cast<int>(x);
    const int ls = stepSequencer->loop_start, le = stepSequencer->loop_end;
    const int hi = std::max(ls, le);
    for (int guard = 0; step > hi && step >= 0 && guard < 16; ++guard) step -= std::abs(le - ls) + 1;
    step &= 15;
    if (step != lastStep) {
        lastStep = step;
        raiseStepTriggers(step);
    }
    if (p != lastStepPhase) {
        lastStepPhase = p;
        history[0] = stepSequencer->steps[(step + 1) & 15];
        history[1] = stepSequencer->steps[step];
        history[2] = stepSequencer->steps[(step - 1) & 15];
        history[3] = stepSequencer->steps[(step - 2) & 15];
    }
    return f;
}

// The formula writes up to eight outputs itself, scaled by the amplitude and (unless it declines)
// the envelope.
void LFOModulationSource::evaluateFormula(float p) {
    formulaState.released = envelopeStage == lfoeg_release || envelopeStage == lfoeg_msegrelease;
    fillFormulaInputs();
    float buffer[8] = {};
    Brevo::Formula::valueAt(cycleCount, p, storage, formulaStorage, &formulaState, buffer, false);
    const int n = std::min(formulaState.outputCount, 8);
    if (n < 1) return;
    const float A = std::clamp(lfoStorage->magnitude.get_extended(value(idxMagnitude)), -3.f, 3.f);
    const float E = lfoStorage->delay.deactivated || !formulaState.useEnvelope ? 1.f : envelopeLevel;
    for (int i = 0; i < n; ++i)
        outputs[i] = (lfoStorage->unipolar.value.b ? 0.5f + 0.5f * buffer[i] : buffer[i]) * A * E;
}
