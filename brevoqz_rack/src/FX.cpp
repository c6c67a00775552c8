// The twenty effect models of the plug-in's entry, one per engine effect type.
#include "BrevoQZ.h"
#include "fx/FX.h"
#include "fx/ui/FXWidget.h"

namespace {
using namespace vlk::brevoqz_rack;

template <int N>
rack::plugin::Model* makeFXModel(const char* suffix) {
    return rack::createModel<fx::FX<N>, widgets::WithFaceplate<fx::ui::FXWidget<N>>>(
        std::string("BrevoQZFX") + suffix);
}

struct RegisterFXModels {
    RegisterFXModels() {
        modelFXReverb = makeFXModel<2>("Reverb");
        modelFXPhaser = makeFXModel<3>("Phaser");
        modelFXRotarySpeaker = makeFXModel<4>("RotarySpeaker");
        modelFXDistortion = makeFXModel<5>("Distortion");
        modelFXFrequencyShifter = makeFXModel<7>("FrequencyShifter");
        modelFXChorus = makeFXModel<9>("Chorus");
        modelFXVocoder = makeFXModel<10>("Vocoder");
        modelFXReverb2 = makeFXModel<11>("Reverb2");
        modelFXFlanger = makeFXModel<12>("Flanger");
        modelFXRingMod = makeFXModel<13>("RingMod");
        modelFXDravik = makeFXModel<15>("Dravik");
        modelFXResonator = makeFXModel<17>("Resonator");
        modelFXKest = makeFXModel<18>("Kest");
        modelFXExciter = makeFXModel<19>("Exciter");
        modelFXEnsemble = makeFXModel<20>("Ensemble");
        modelFXPlurator = makeFXModel<21>("Plurator");
        modelFXFogwen = makeFXModel<22>("Fogwen");
        modelFXSpringReverb = makeFXModel<27>("SpringReverb");
        modelFXBramblor = makeFXModel<24>("Bramblor");
        modelFXTarrow = makeFXModel<28>("Tarrow");
    }
} registerFXModels;
}  // namespace
