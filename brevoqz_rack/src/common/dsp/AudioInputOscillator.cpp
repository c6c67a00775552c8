#include "AudioInputOscillator.h"

#include <algorithm>
#include <cmath>

#include "BrevoPatch.h"

AudioInputOscillator::AudioInputOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values)
    : Oscillator(storage, slot, values), cut(storage) {
    if (!storage) return;
    storage->audio_input_clients.fetch_add(1);
    // The patch builds oscillators while it is itself being built, before the storage holds it.
    if (!storage->hasPatch()) return;
    for (auto& osc : storage->getPatch().scenes[1].oscillators)
        if (&osc == slot) is_in_scene_b = true;
}

AudioInputOscillator::~AudioInputOscillator() {
    if (engineStorage) engineStorage->audio_input_clients.fetch_sub(1);
}

void AudioInputOscillator::init_ctrltypes(int scene, int) {
    auto& p = slotStorage->param;
    p[audioin_channel].set_name("Audio In Channel");
    p[audioin_channel].set_type(ctl_stereo_balance);
    p[audioin_gain].set_name("Audio In Gain");
    p[audioin_gain].set_type(ctl_decibel);
    if (scene == 1) {
        p[audioin_sceneAchannel].set_name("Scene A Channel");
        p[audioin_sceneAchannel].set_type(ctl_stereo_balance);
        p[audioin_sceneAgain].set_name("Scene A Gain");
        p[audioin_sceneAgain].set_type(ctl_decibel);
        p[audioin_sceneAmix].set_name("Scene A Mix");
        p[audioin_sceneAmix].set_type(ctl_percent);
    }
    p[audioin_lowcut].set_name("Low Cut");
    p[audioin_lowcut].set_type(ctl_freq_audible_deactivatable_low);
    p[audioin_highcut].set_name("High Cut");
    p[audioin_highcut].set_type(ctl_freq_audible_deactivatable_high);
}

void AudioInputOscillator::resetCuts() {
    auto& p = slotStorage->param;
    p[audioin_lowcut].value.f = p[audioin_lowcut].min_value.f;
    p[audioin_lowcut].deactivated = true;
    p[audioin_highcut].value.f = p[audioin_highcut].max_value.f;
    p[audioin_highcut].deactivated = true;
}

void AudioInputOscillator::init_default_values() {
    auto& p = slotStorage->param;
    p[audioin_channel].value.f = 0.f;
    p[audioin_gain].value.f = 0.f;
    if (is_in_scene_b) {
        p[audioin_sceneAchannel].value.f = 0.f;
        p[audioin_sceneAgain].value.f = 0.f;
        p[audioin_sceneAmix].value.f = 0.f;
    }
    resetCuts();
}

void AudioInputOscillator::handleStreamingMismatches(int r, int) {
    if (r <= 12) resetCuts();
}

void AudioInputOscillator::init(float, bool, bool) {
    if (!canRender()) return renderSilence();
    cut.start(slotStorage->param[audioin_lowcut], slotStorage->param[audioin_highcut]);
}

void AudioInputOscillator::process_block(float, float, bool stereo, bool, float) {
    if (!canRender()) return renderSilence();
    const BrevoStorage& s = *engineStorage;
    const bool useOther = is_in_scene_b && value(audioin_sceneAmix) > 0.f;

    const float G = s.db_to_linear(value(audioin_gain));
    const float c = std::clamp(value(audioin_channel), -1.f, 1.f);
    const float gL = (1.f - c) * G, gR = (1.f + c) * G;
    float inL[16], inR[16];
    for (int k = 0; k < 16; ++k) {
        inL[k] = s.audioInAt(0, k);
        inR[k] = s.audioInAt(1, k);
    }

    if (!useOther) {
        for (int k = 0; k < 16; ++k) {
            if (stereo) {
                outputLeft[k] = gL * inL[k];
                outputRight[k] = gR * inR[k];
            } else {
                outputLeft[k] = gL * inL[k] + gR * inR[k];
            }
        }
    } else {
        const float S = s.db_to_linear(value(audioin_sceneAgain));
        const float sc = std::clamp(value(audioin_sceneAchannel), -1.f, 1.f);
        const float sL = (1.f - sc) * S, sR = (1.f + sc) * S;
        const float mix = value(audioin_sceneAmix), keep = 1.f - mix;
        const float* oL = s.other_scene_audio[0];
        const float* oR = s.other_scene_audio[1];
        // keep x a + b, fused as a multiply-add.
        for (int k = 0; k < 16; ++k) {
            if (stereo) {
                outputLeft[k] = std::fma(keep, gL * inL[k], (sL * oL[k]) * mix);
                outputRight[k] = std::fma(keep, gR * inR[k], (sR * oR[k]) * mix);
            } else {
                outputLeft[k] = keep * (gL * inL[k] + gR * inR[k]) + (sL * oL[k] + sR * oR[k]) * mix;
            }
        }
    }
    applyFilter();
}

void AudioInputOscillator::applyFilter() {
    auto& p = slotStorage->param;
    cut.apply(p[audioin_lowcut], value(audioin_lowcut), p[audioin_highcut], value(audioin_highcut),
              outputLeft, outputRight);
}
