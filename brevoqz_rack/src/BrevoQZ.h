#pragma once
// The plug-in's entry and its model registry: one global per model, null until the unit that makes
// the model has run its load-time initialiser, then handed to the host by init in a fixed order.
#include <array>

#include <rack.hpp>

extern rack::plugin::Plugin* pluginInstance;

extern rack::plugin::Model* modelVCOClassic;
extern rack::plugin::Model* modelVCOModern;
extern rack::plugin::Model* modelVCOWavetable;
extern rack::plugin::Model* modelVCOWindow;
extern rack::plugin::Model* modelVCOSine;
extern rack::plugin::Model* modelVCOFM2;
extern rack::plugin::Model* modelVCOFM3;
extern rack::plugin::Model* modelVCOSHNoise;
extern rack::plugin::Model* modelVCOAlias;
extern rack::plugin::Model* modelVCOString;
extern rack::plugin::Model* modelVCOKorrel;
extern rack::plugin::Model* modelBrevoVCF;
extern rack::plugin::Model* modelBrevoDelay;
extern rack::plugin::Model* modelBrevoDelayLineByFreq;
extern rack::plugin::Model* modelBrevoDelayLineByFreqExpanded;
extern rack::plugin::Model* modelBrevoWaveshaper;
extern rack::plugin::Model* modelBrevoLFO;
extern rack::plugin::Model* modelBrevoMixer;
extern rack::plugin::Model* modelBrevoMixerSlider;
extern rack::plugin::Model* modelBrevoModMatrix;
extern rack::plugin::Model* modelBrevoDigitalRingMods;
extern rack::plugin::Model* modelFXReverb;
extern rack::plugin::Model* modelFXPhaser;
extern rack::plugin::Model* modelFXRotarySpeaker;
extern rack::plugin::Model* modelFXDistortion;
extern rack::plugin::Model* modelFXFrequencyShifter;
extern rack::plugin::Model* modelFXChorus;
extern rack::plugin::Model* modelFXVocoder;
extern rack::plugin::Model* modelFXReverb2;
extern rack::plugin::Model* modelFXFlanger;
extern rack::plugin::Model* modelFXRingMod;
extern rack::plugin::Model* modelFXDravik;
extern rack::plugin::Model* modelFXResonator;
extern rack::plugin::Model* modelFXKest;
extern rack::plugin::Model* modelFXExciter;
extern rack::plugin::Model* modelFXEnsemble;
extern rack::plugin::Model* modelFXPlurator;
extern rack::plugin::Model* modelFXSpringReverb;
extern rack::plugin::Model* modelFXBramblor;
extern rack::plugin::Model* modelFXTarrow;
extern rack::plugin::Model* modelFXFogwen;
extern rack::plugin::Model* modelEGxVCA;
extern rack::plugin::Model* modelQuadAD;
extern rack::plugin::Model* modelQuadLFO;
extern rack::plugin::Model* modelUnisonHelper;
extern rack::plugin::Model* modelUnisonHelperCVExpander;

namespace vlk::brevoqz_rack {

/** One row of the registry: the global a unit fills and the slug its model must carry. */
struct RegisteredModelSlot {
    rack::plugin::Model** global;
    const char* slug;
};

constexpr int numModels = 46;
/** The models in the order init hands them to the host. */
extern const std::array<RegisteredModelSlot, numModels> modelRegistry;

}  // namespace vlk::brevoqz_rack
