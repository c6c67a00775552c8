#pragma once

#include "ParameterHooks.h"

// Hooks through which oscillator and LFO parameters report themselves deactivated, or rename the
// LFO phase parameter, from the current values of other parameters of the same patch. They find the
// patch through the parameter's storage, so one object serves every patch.
struct OscAudioInDeact : public ParameterDynamicDeactivationFunction {
    bool getValue(const Parameter* p) const override;
};

struct LfoRatePhaseDeact : public ParameterDynamicDeactivationFunction {
    bool getValue(const Parameter* p) const override;
};

struct LfoEnvelopeDeact : public ParameterDynamicDeactivationFunction {
    bool getValue(const Parameter* p) const override;
    Parameter* getPrimaryDeactivationDriver(const Parameter* p) const override;
};

struct LfoPhaseName : public ParameterDynamicNameFunction {
    const char* getName(const Parameter* p) const override;
};

extern OscAudioInDeact oscAudioInDeact;
extern LfoRatePhaseDeact lfoRatePhaseDeact;
extern LfoEnvelopeDeact lfoEnvelopeDeact;
extern LfoPhaseName lfoPhaseName;
