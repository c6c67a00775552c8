#pragma once
// The Formula LFO as this host has it: the default script and its hash, the storage's shared formula
// record and the per-source evaluator state. The host has no script evaluator, so evaluation leaves
// the state as it is and the Formula shape writes no output values.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "FormulaModulatorStorage.h"

class BrevoStorage;

namespace Brevo::Formula {

/** Shared by every Formula LFO of one engine storage. */
struct GlobalData {
    int32_t audioEvaluatorIdentity{0};
    int32_t displayEvaluatorIdentity{0};
};

struct EvaluatorState {
    bool released{false};
    char stateError[256]{};
    char functionName[256]{};
    char stateName[256]{};
    bool isFinal{false};
    bool useEnvelope{true};
    bool isValid{true};
    bool raisedError{false};
    float del{0}, a{0}, h{0}, dec{0}, s{0}, r{0};
    float rate{0}, amp{0}, phase{0}, deform{0};
    float tempo{0};
    float songpos{0};
    bool retrigger_AEG{false};
    bool retrigger_FEG{false};
    bool is_display{false};
    int32_t key{60}, channel{0}, velocity{0};
    // A script evaluator's pending error. This host has no evaluator, so nothing sets them, and the
    // LFO's block (the audio thread) does not look at them: reporting prints and allocates.
    std::unique_ptr<std::string> error;
    bool hasError{false};
    int32_t outputCount{0};
    int32_t evaluatorIdentity{0};
};

/** The platform string hash (32-bit MurmurHash2, seed 3339675911), the same on every target. */
uint32_t scriptHash(const std::string& text);

/** The default script, 449 characters. */
const std::string& defaultFormula();

void setupStorage(BrevoStorage* storage);
void createInitFormula(FormulaModulatorStorage* fs);
bool initEvaluatorState(EvaluatorState& state);
bool prepareForEvaluation(BrevoStorage* storage, FormulaModulatorStorage* fs, EvaluatorState& state,
                          bool is_display);
bool cleanEvaluatorState(EvaluatorState& state);
void valueAt(int phaseIntPart, float phaseFracPart, BrevoStorage* storage, FormulaModulatorStorage* fs,
             EvaluatorState* state, float output[8], bool justSetup);

/** The process-wide counters behind the state names (audio and display), for tests. */
int32_t& audioStateCounter();
int32_t& displayStateCounter();
/** counter + 1, wrapping to 1 instead of overflowing. */
int32_t nextCounterValue(int32_t counter);

}  // namespace Brevo::Formula
