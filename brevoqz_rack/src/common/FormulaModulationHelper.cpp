#include "FormulaModulationHelper.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "BrevoStorage.h"

namespace Brevo::Formula {

uint32_t scriptHash(const std::string& text) {
    constexpr uint32_t m = 0x5bd1e995u;
    size_t len = text.size();
    const auto* buf = reinterpret_cast<const unsigned char*>(text.data());
    uint32_t hash = 3339675911u ^ static_cast<uint32_t>(len);
    while (len >= 4) {
        uint32_t k =
            uint32_t(buf[0]) | (uint32_t(buf[1]) << 8) | (uint32_t(buf[2]) << 16) | (uint32_t(buf[3]) << 24);
        k *= m;
        k ^= k >> 24;
        k *= m;
        hash *= m;
        hash ^= k;
        buf += 4;
        len -= 4;
    }
    switch (len) {
        case 3:
            hash ^= uint32_t(buf[2]) << 16;
            [[fallthrough]];
        case 2:
            hash ^= uint32_t(buf[1]) << 8;
            [[fallthrough]];
        case 1:
            hash ^= uint32_t(buf[0]);
            hash *= m;
    }
    hash ^= hash >> 13;
    hash *= m;
    hash ^= hash >> 15;
    return hash;
}

const std::string& defaultFormula() {
    static const std::string text =
        "function init(state)\n"
        "    -- This function is called when each Formula modulator is created (voice on, etc.)\n"
        "    -- and allows you to adjust the state with pre-calculated values.\n"
        "    return state\n"
        "end\n"
        "\n"
        "function process(state)\n"
        "    -- This is the per-block 'process()' function.\n"
        "    -- You must set the output value for the state and return it.\n"
        "    -- See the tutorial patches for more info.\n"
        "\n"
        "    state.output = state.phase * 2 - 1\n"
        "\n"
        "    return state\n"
        "end";
    return text;
}

void setupStorage(BrevoStorage* storage) {
    storage->formulaGlobalData = std::make_unique<GlobalData>();
}

void createInitFormula(FormulaModulatorStorage* fs) {
    fs->formula = defaultFormula();
    fs->formulaHash = scriptHash(fs->formula);
    fs->version = 1001;
}

bool initEvaluatorState(EvaluatorState& state) {
    std::memset(state.stateError, 0, sizeof(state.stateError));
    std::memset(state.functionName, 0, sizeof(state.functionName));
    std::memset(state.stateName, 0, sizeof(state.stateName));
    state.evaluatorIdentity = 0;
    return true;
}

int32_t& audioStateCounter() {
    static int32_t counter = 1;
    return counter;
}

int32_t& displayStateCounter() {
    static int32_t counter = 1;
    return counter;
}

int32_t nextCounterValue(int32_t counter) {
    // Wraps to 1 at the top explicitly: signed overflow is undefined.
    return counter >= std::numeric_limits<int32_t>::max() || counter < 0 ? 1 : counter + 1;
}

bool prepareForEvaluation(BrevoStorage* storage, FormulaModulatorStorage*, EvaluatorState& state,
                          bool is_display) {
    GlobalData* global = storage ? storage->formulaGlobalData.get() : nullptr;
    state.evaluatorIdentity =
        global ? (is_display ? global->displayEvaluatorIdentity : global->audioEvaluatorIdentity) : 0;
    int32_t& counter = is_display ? displayStateCounter() : audioStateCounter();
    std::snprintf(state.stateName, sizeof(state.stateName), is_display ? "dispstate_%d" : "audiostate_%d",
                  static_cast<int>(counter));
    counter = nextCounterValue(counter);
    return true;
}

bool cleanEvaluatorState(EvaluatorState&) {
    return true;
}

void valueAt(int, float, BrevoStorage*, FormulaModulatorStorage*, EvaluatorState*, float*, bool) {}

}  // namespace Brevo::Formula
