// The VCO models of the plug-in's entry. String joins with its oscillator.
#include "BrevoQZ.h"
#include "VCO.h"
#include "vco/ui/VCOWidget.h"

namespace {
using namespace vlk::brevoqz_rack;

template <int N>
rack::plugin::Model* makeVCOModel(const char* slug) {
    return rack::createModel<vco::VCO<N>, widgets::WithFaceplate<vco::ui::VCOWidget<N>>>(slug);
}

struct RegisterVCOModels {
    RegisterVCOModels() {
        modelVCOClassic = makeVCOModel<ot_classic>("BrevoQZOSCClassic");
        modelVCOModern = makeVCOModel<ot_modern>("BrevoQZOSCModern");
        modelVCOWavetable = makeVCOModel<ot_wavetable>("BrevoQZOSCWavetable");
        modelVCOWindow = makeVCOModel<ot_window>("BrevoQZOSCWindow");
        modelVCOFM2 = makeVCOModel<ot_FM2>("BrevoQZOSCFM2");
        modelVCOFM3 = makeVCOModel<ot_FM3>("BrevoQZOSCFM3");
        modelVCOSHNoise = makeVCOModel<ot_shnoise>("BrevoQZOSCSHNoise");
        modelVCOAlias = makeVCOModel<ot_alias>("BrevoQZOSCAlias");
        modelVCOSine = makeVCOModel<ot_sine>("BrevoQZOSCSine");
        modelVCOKorrel = makeVCOModel<ot_korrel>("BrevoQZOSCKorrel");
        modelVCOString = makeVCOModel<ot_string>("BrevoQZOSCString");
    }
} registerVCOModels;
}  // namespace
