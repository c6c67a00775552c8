#include "BrevoQZ.h"

#include <DevaZazivi/sdk.hpp>

#include "delay/DelayLineByFreqExpandedWidget.h"
#include "delay/DelayLineByFreqWidget.h"
#include "delay/DelayWidget.h"
#include "digitalringmod/DigitalRingModWidget.h"
#include "egxvca/EGxVCAWidget.h"
#include "panel/ModelRow.h"
#include "framework/QZStyle.h"
#include "fx/FXModels.h"
#include "lfo/LFOWidget.h"
#include "mixer/MixerWidget.h"
#include "modmatrix/ModMatrixWidget.h"
#include "quadad/QuadADWidget.h"
#include "quadlfo/QuadLFOWidget.h"
#include "unisonhelper/UnisonHelperCVExpanderWidget.h"
#include "unisonhelper/UnisonHelperWidget.h"
#include "vcf/VCFWidget.h"
#include "vco/VCOModels.h"
#include "waveshaper/WaveshaperWidget.h"

DEVAZAZIVI_SDK_VERSION_EXPORT(ZAZIVI_PLUGIN_SDK_VERSION)

rack::plugin::Plugin* pluginInstance = nullptr;

namespace vlk::brevoqz_rack {

constinit const std::array<const ModelRow*, numModels> modelRegistry{{
    &modelVCOClassic,
    &modelVCOModern,
    &modelVCOWavetable,
    &modelVCOWindow,
    &modelVCOSine,
    &modelVCOFM2,
    &modelVCOFM3,
    &modelVCOSHNoise,
    &modelVCOAlias,
    &modelVCOString,
    &modelVCOKorrel,
    &modelBrevoVCF,
    &modelBrevoDelay,
    &modelBrevoDelayLineByFreq,
    &modelBrevoDelayLineByFreqExpanded,
    &modelBrevoWaveshaper,
    &modelBrevoLFO,
    &modelBrevoMixer,
    &modelBrevoMixerSlider,
    &modelBrevoModMatrix,
    &modelBrevoDigitalRingMods,
    &modelFXReverb,
    &modelFXPhaser,
    &modelFXRotarySpeaker,
    &modelFXDistortion,
    &modelFXFrequencyShifter,
    &modelFXChorus,
    &modelFXVocoder,
    &modelFXReverb2,
    &modelFXFlanger,
    &modelFXRingMod,
    &modelFXDravik,
    &modelFXResonator,
    &modelFXKest,
    &modelFXExciter,
    &modelFXEnsemble,
    &modelFXPlurator,
    &modelFXSpringReverb,
    &modelFXBramblor,
    &modelFXTarrow,
    &modelFXFogwen,
    &modelEGxVCA,
    &modelQuadAD,
    &modelQuadLFO,
    &modelUnisonHelper,
    &modelUnisonHelperCVExpander,
}};

namespace {
// Every model is made while the plug-in loads, before init; the plug-in never frees one.
const std::array<rack::plugin::Model*, numModels> models = [] {
    std::array<rack::plugin::Model*, numModels> made{};
    for (size_t i = 0; i < made.size(); ++i) made[i] = modelRegistry[i]->create(modelRegistry[i]->slug);
    return made;
}();
}  // namespace

}  // namespace vlk::brevoqz_rack

extern "C" __attribute__((visibility("default"))) void init(rack::plugin::Plugin* p) {
    pluginInstance = p;
    INFO("[BrevoQZRack] initializing");
    for (rack::plugin::Model* model : vlk::brevoqz_rack::models) p->addModel(model);
    vlk::brevoqz_rack::style::QZStyle::initialize();
}
