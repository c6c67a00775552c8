#pragma once
// The script of one Formula LFO and its hash. createInitFormula gives it the default script.
#include <cstdint>
#include <string>

struct FormulaModulatorStorage {
    std::string formula;
    uint32_t formulaHash{0};
    uint16_t version{0};
};
