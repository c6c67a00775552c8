#include "BrevoQZ.h"

#include <DevaZazivi/sdk.hpp>

#include "framework/QZStyle.h"

DEVAZAZIVI_SDK_VERSION_EXPORT(ZAZIVI_PLUGIN_SDK_VERSION)

rack::plugin::Plugin* pluginInstance = nullptr;

// Each module's unit sets its own global(s) while the plug-in loads; init offers them to the host in
// a fixed order.
rack::plugin::Model* modelVCOClassic = nullptr;
rack::plugin::Model* modelVCOModern = nullptr;
rack::plugin::Model* modelVCOWavetable = nullptr;
rack::plugin::Model* modelVCOWindow = nullptr;
rack::plugin::Model* modelVCOSine = nullptr;
rack::plugin::Model* modelVCOFM2 = nullptr;
rack::plugin::Model* modelVCOFM3 = nullptr;
rack::plugin::Model* modelVCOSHNoise = nullptr;
rack::plugin::Model* modelVCOAlias = nullptr;
rack::plugin::Model* modelVCOString = nullptr;
rack::plugin::Model* modelVCOKorrel = nullptr;
rack::plugin::Model* modelBrevoVCF = nullptr;
rack::plugin::Model* modelBrevoDelay = nullptr;
rack::plugin::Model* modelBrevoDelayLineByFreq = nullptr;
rack::plugin::Model* modelBrevoDelayLineByFreqExpanded = nullptr;
rack::plugin::Model* modelBrevoWaveshaper = nullptr;
rack::plugin::Model* modelBrevoLFO = nullptr;
rack::plugin::Model* modelBrevoMixer = nullptr;
rack::plugin::Model* modelBrevoMixerSlider = nullptr;
rack::plugin::Model* modelBrevoModMatrix = nullptr;
rack::plugin::Model* modelBrevoDigitalRingMods = nullptr;
rack::plugin::Model* modelFXReverb = nullptr;
rack::plugin::Model* modelFXPhaser = nullptr;
rack::plugin::Model* modelFXRotarySpeaker = nullptr;
rack::plugin::Model* modelFXDistortion = nullptr;
rack::plugin::Model* modelFXFrequencyShifter = nullptr;
rack::plugin::Model* modelFXChorus = nullptr;
rack::plugin::Model* modelFXVocoder = nullptr;
rack::plugin::Model* modelFXReverb2 = nullptr;
rack::plugin::Model* modelFXFlanger = nullptr;
rack::plugin::Model* modelFXRingMod = nullptr;
rack::plugin::Model* modelFXDravik = nullptr;
rack::plugin::Model* modelFXResonator = nullptr;
rack::plugin::Model* modelFXKest = nullptr;
rack::plugin::Model* modelFXExciter = nullptr;
rack::plugin::Model* modelFXEnsemble = nullptr;
rack::plugin::Model* modelFXPlurator = nullptr;
rack::plugin::Model* modelFXSpringReverb = nullptr;
rack::plugin::Model* modelFXBramblor = nullptr;
rack::plugin::Model* modelFXTarrow = nullptr;
rack::plugin::Model* modelFXFogwen = nullptr;
rack::plugin::Model* modelEGxVCA = nullptr;
rack::plugin::Model* modelQuadAD = nullptr;
rack::plugin::Model* modelQuadLFO = nullptr;
rack::plugin::Model* modelUnisonHelper = nullptr;
rack::plugin::Model* modelUnisonHelperCVExpander = nullptr;

namespace vlk::brevoqz_rack {

const std::array<RegisteredModelSlot, numModels> modelRegistry{{
    {&modelVCOClassic, "BrevoQZOSCClassic"},
    {&modelVCOModern, "BrevoQZOSCModern"},
    {&modelVCOWavetable, "BrevoQZOSCWavetable"},
    {&modelVCOWindow, "BrevoQZOSCWindow"},
    {&modelVCOSine, "BrevoQZOSCSine"},
    {&modelVCOFM2, "BrevoQZOSCFM2"},
    {&modelVCOFM3, "BrevoQZOSCFM3"},
    {&modelVCOSHNoise, "BrevoQZOSCSHNoise"},
    {&modelVCOAlias, "BrevoQZOSCAlias"},
    {&modelVCOString, "BrevoQZOSCString"},
    {&modelVCOKorrel, "BrevoQZOSCKorrel"},
    {&modelBrevoVCF, "BrevoQZVCF"},
    {&modelBrevoDelay, "BrevoQZDelay"},
    {&modelBrevoDelayLineByFreq, "BrevoQZDelayLineByFreq"},
    {&modelBrevoDelayLineByFreqExpanded, "BrevoQZDelayLineByFreqExpanded"},
    {&modelBrevoWaveshaper, "BrevoQZWaveshaper"},
    {&modelBrevoLFO, "BrevoQZLFO"},
    {&modelBrevoMixer, "BrevoQZMixer"},
    {&modelBrevoMixerSlider, "BrevoQZMixerSlider"},
    {&modelBrevoModMatrix, "BrevoQZModMatrix"},
    {&modelBrevoDigitalRingMods, "BrevoQZDigitalRingMod"},
    {&modelFXReverb, "BrevoQZFXReverb"},
    {&modelFXPhaser, "BrevoQZFXPhaser"},
    {&modelFXRotarySpeaker, "BrevoQZFXRotarySpeaker"},
    {&modelFXDistortion, "BrevoQZFXDistortion"},
    {&modelFXFrequencyShifter, "BrevoQZFXFrequencyShifter"},
    {&modelFXChorus, "BrevoQZFXChorus"},
    {&modelFXVocoder, "BrevoQZFXVocoder"},
    {&modelFXReverb2, "BrevoQZFXReverb2"},
    {&modelFXFlanger, "BrevoQZFXFlanger"},
    {&modelFXRingMod, "BrevoQZFXRingMod"},
    {&modelFXDravik, "BrevoQZFXDravik"},
    {&modelFXResonator, "BrevoQZFXResonator"},
    {&modelFXKest, "BrevoQZFXKest"},
    {&modelFXExciter, "BrevoQZFXExciter"},
    {&modelFXEnsemble, "BrevoQZFXEnsemble"},
    {&modelFXPlurator, "BrevoQZFXPlurator"},
    {&modelFXSpringReverb, "BrevoQZFXSpringReverb"},
    {&modelFXBramblor, "BrevoQZFXBramblor"},
    {&modelFXTarrow, "BrevoQZFXTarrow"},
    {&modelFXFogwen, "BrevoQZFXFogwen"},
    {&modelEGxVCA, "BrevoQZEGxVCA"},
    {&modelQuadAD, "BrevoQZQuadAD"},
    {&modelQuadLFO, "BrevoQZQuadLFO"},
    {&modelUnisonHelper, "BrevoQZUnisonHelper"},
    {&modelUnisonHelperCVExpander, "BrevoQZUnisonHelperCVExpander"},
}};

}  // namespace vlk::brevoqz_rack

extern "C" __attribute__((visibility("default"))) void init(rack::plugin::Plugin* p) {
    pluginInstance = p;
    INFO("[BrevoQZRack] initializing");
    for (const vlk::brevoqz_rack::RegisteredModelSlot& slot : vlk::brevoqz_rack::modelRegistry)
        if (*slot.global) p->addModel(*slot.global);
    vlk::brevoqz_rack::style::QZStyle::initialize();
}
