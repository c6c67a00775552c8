#include "Tarnwail.hpp"
#include "TarnwailWidget.hpp"

#include "tarnwail/PhaseStep.hpp"
#include "tarnwail/Waves.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using lintmoor::PULSE_NAMES;
using lintmoor::WAVE4_MENU_NAMES;
using lintmoor::WAVE_COUNT;
using lintmoor::WAVE_PWM;

namespace {

std::string channelName(int c) {
    return "Channel " + std::to_string(c + 1);
}

std::vector<std::string> labelsOf(const char* const* names) {
    return std::vector<std::string>(names, names + WAVE_COUNT);
}

// Pulse width of the PWM wave for an FM voltage: 0 V is a square, and the width stops at 6/256 and
// 250/256, which sound equally thin, near +/-4.77 V. As fmin(fmax(x, 6), 250) would, a NaN voltage
// goes to the lower limit; comparisons compile inline where fmin and fmax are library calls.
float pwmWidth(float volts) {
    const float x = (volts + 5.f) / 10.f * 256.f;
    const float atLeast = x > 6.f ? x : 6.f;
    return (atLeast < 250.f ? atLeast : 250.f) / 256.f;
}

// Whether a switch or button value is above zero, as `value > 0.f` is, from its bits: the positive
// floats from the least subnormal to infinity are the words 1 ... 0x7f800000, and a NaN is none of
// them. An integer test spares the float compare and the flag transfer it costs on armv7.
bool isOn(float value) {
    return std::bit_cast<uint32_t>(value) - 1u < 0x7f800000u;
}

// The DC blockers' rate until the engine, adding the module, tells it the one it runs at.
constexpr float FALLBACK_SAMPLE_RATE = 48000.f;

}  // namespace

Tarnwail::Tarnwail(bool knobs) : knobs(knobs) {
    config(PARAMS_LEN, INPUTS_LEN, OUTPUTS_LEN, LIGHTS_LEN);
    for (int c = 0; c < CHANNELS; ++c) {
        const std::string name = channelName(c);
        configParam(FREQUENCY_PARAM + c, -3.f, 3.f, 0.f, name + " frequency", " Hz", 2.f,
                    lintmoor::PITCH_REFERENCE_HZ);
        configParam(LEVEL_PARAM + c, 0.f, 1.f, 1.f, name + " mix level", "%", 0.f, 100.f);
        if (knobs) {
            configSwitch(WAVE_PARAM + c, 0.f, 5.f, 0.f, name + " waveform",
                         labelsOf(c < PULSE_CHANNELS ? PULSE_NAMES : WAVE4_MENU_NAMES));
        } else {
            configButton(WAVE_PARAM + c, name + " waveform (hold for settings)");
        }

        const std::string normalled = c > 0 ? "Normalled from channel " + std::to_string(c) : "";
        configInput(GATE_INPUT + c, name + " gate", c > 0 ? normalled : "");
        configInput(PITCH_INPUT + c, name + " 1V/octave pitch", c > 0 ? normalled : "");
        configInput(FM_INPUT + c, c < PULSE_CHANNELS
                                      ? name + " FM (pulse width in PWM mode: 0 V square, thinnest at +/-5 V)"
                                      : name + " FM");
        configOutput(CHANNEL_OUTPUT + c, name, "Patching it takes the channel out of the mix");
        configLight(CHANNEL_LIGHT + c, name);
    }
    configSwitch(SYNC_PARAM, 0.f, 1.f, 0.f, "Channel 1 hard-syncs channel 2", {"Off", "On"});
    configSwitch(RING2_PARAM, 0.f, 1.f, 0.f, "Channel 1 ring-modulates channel 2", {"Off", "On"});
    configSwitch(RING3_PARAM, 0.f, 1.f, 0.f, "Channel 1 ring-modulates channel 3", {"Off", "On"});
    configOutput(MIX_OUTPUT, "Mix");
    setDcBlockerRates(FALLBACK_SAMPLE_RATE);
}

Tarnwail::~Tarnwail() = default;

TarnwailKnobs::TarnwailKnobs() : Tarnwail(true) {}
TarnwailKnobs::~TarnwailKnobs() = default;

void Tarnwail::setDcBlockerRates(float sampleRate) {
    for (lintmoor::DcBlocker& blocker : dcBlockers) blocker.setSampleRate(sampleRate);
}

// The rate comes with the event: the engine sending it need not be the one in the global context.
void Tarnwail::onSampleRateChange(const SampleRateChangeEvent& e) {
    if (e.sampleRate > 0.f) setDcBlockerRates(e.sampleRate);
}

void Tarnwail::setSequencer(int channel, bool on) {
    sequencerOn[channel] = on;
    restartRequested[channel] = true;
}

void Tarnwail::clearSequence(int channel) {
    sequenceLength[channel] = 0;
    restartRequested[channel] = true;
}

void Tarnwail::onReset() {
    for (int c = 0; c < CHANNELS; ++c) {
        waves[c] = 0;
        quantizeOn[c] = false;
        sequencerOn[c] = false;
        sequenceLength[c] = 0;
        sequencePosition[c] = 0;
    }
    uiMode = MODE_NORMAL;
}

void Tarnwail::readWaveKnobs() {
    for (int c = 0; c < CHANNELS; ++c) {
        // Rounded again only when the knob moves; the wave is still written every sample, so the
        // knob keeps overriding whatever a loaded state set.
        const float knob = params[WAVE_PARAM + c].getValue();
        if (knob != waveKnobs[c]) {
            waveKnobs[c] = knob;
            knobWaves[c] = int(rack::math::clamp(std::round(knob), 0.f, 5.f));
        }
        waves[c] = knobWaves[c];
    }
}

float Tarnwail::knobAndInputPitch(int channel, const rack::engine::Input* source) const {
    float pitch = params[FREQUENCY_PARAM + channel].getValue();
    if (source) pitch += source->getVoltage(0);
    return pitch;
}

void Tarnwail::findSources(const rack::engine::Input** gates, const rack::engine::Input** pitches) const {
    const rack::engine::Input* gate = nullptr;
    const rack::engine::Input* pitch = nullptr;
    for (int c = 0; c < CHANNELS; ++c) {
        if (inputs[GATE_INPUT + c].isConnected()) gate = &inputs[GATE_INPUT + c];
        if (inputs[PITCH_INPUT + c].isConnected()) pitch = &inputs[PITCH_INPUT + c];
        gates[c] = gate;
        pitches[c] = pitch;
    }
}

bool Tarnwail::anyWaveButtonDown() const {
    bool down = false;
#pragma GCC unroll 4
    for (int c = 0; c < CHANNELS; ++c) down |= isOn(params[WAVE_PARAM + c].getValue());
    return down;
}

void Tarnwail::processButtons(float dt) {
    bool anyHeld = false;
    for (int c = 0; c < CHANNELS; ++c) {
        const bool pressed = isOn(params[WAVE_PARAM + c].getValue());
        anyHeld |= pressed;
        if (pressed) {
            bool act = true;
            if (!buttonHeld[c]) {
                holdHandled[c] = false;
                holdTime[c] = dt;
            } else {
                holdTime[c] += dt;
                act = !holdHandled[c];
            }
            // A long press acts once per hold, while the button is still down.
            if (act && holdTime[c] >= LONG_PRESS) {
                holdHandled[c] = true;
                if (uiMode == MODE_NORMAL) {
                    uiMode = MODE_SETTINGS;
                    settingsChannel = c;
                } else {
                    uiMode = MODE_NORMAL;  // drops a recording in progress
                }
            }
        } else if (buttonHeld[c] && !holdHandled[c]) {
            shortPress(c);
        }
        buttonHeld[c] = pressed;
    }
    anyButtonHeld = anyHeld;
}

void Tarnwail::shortPress(int button) {
    const int s = settingsChannel;
    switch (uiMode) {
        case MODE_NORMAL:
            waves[button] = (waves[button] + 1) % WAVE_COUNT;
            break;
        case MODE_SETTINGS:
            if (button == 0) {
                quantizeOn[s] = !quantizeOn[s];
            } else if (button == 1) {
                sequencerOn[s] = !sequencerOn[s];
                sequencePosition[s] = 0;
            } else if (button == 2) {
                uiMode = MODE_RECORDING;
                recordCount = 0;
            }
            break;
        default:
            recordStep(button);
            break;
    }
}

void Tarnwail::recordStep(int button) {
    // The lit button ends the recording with one last step; the one to its right (cyclically)
    // records a step and goes on.
    const int count = recordCount;
    const int finishButton = count % CHANNELS;
    const int continueButton = (count + 1) % CHANNELS;
    if (button != finishButton && button != continueButton) return;
    const int s = settingsChannel;
    const rack::engine::Input* gateSources[CHANNELS];
    const rack::engine::Input* pitchSources[CHANNELS];
    findSources(gateSources, pitchSources);
    recorded[count] = knobAndInputPitch(s, pitchSources[s]);
    const bool finish = button == finishButton || count >= MAX_STEPS - 1;
    recordCount = count + 1;
    if (!finish) return;
    sequenceLength[s] = count + 1;
    for (int i = 0; i <= count; ++i) sequence[s][i] = recorded[i] - recorded[0];
    sequencePosition[s] = 0;
    sequencerOn[s] = true;
    uiMode = MODE_NORMAL;
}

// Inline in process's channel loop: a call per channel and sample cost about a quarter of its work.
// `recordingChannel` is the channel being recorded, or -1.
[[gnu::always_inline]] inline void Tarnwail::driveChannel(int c, const rack::engine::Input* source,
                                                          int recordingChannel, ChannelDrive& drive) {
    const bool hasGateSource = source != nullptr;
    drive.hasGateSource = hasGateSource;
    bool rising = false;
    if (hasGateSource) rising = gateTriggers[c].process(source->voltages[0], GATE_LOW, GATE_HIGH);

    if (restartRequested[c]) {
        restartRequested[c] = false;
        sequencePosition[c] = 0;
    }

    // The panel may clear the sequence at any moment; work on one reading of the length so that a
    // clear between the test and the modulo cannot divide by zero.
    const int length = std::min(int(sequenceLength[c]), MAX_STEPS);
    const bool playing = sequencerOn[c] && length > 0 && recordingChannel != c;
    drive.playing = playing;

    if (playing) {
        int position = sequencePosition[c];
        if (rising) position = (position + 1) % length;
        if (position >= length || position < 0) position = 0;
        sequencePosition[c] = position;
        // The gate input only clocks the steps; the voice sounds continuously.
        drive.gate = true;
        drive.offset = sequence[c][position];
    } else {
        drive.gate = !hasGateSource || gateTriggers[c].isHigh();
        drive.offset = 0.f;
    }
}

// What driveChannel gives a channel whose sequencer is off and that waits for no restart, into a
// drive as constructed.
[[gnu::always_inline]] inline void Tarnwail::driveGateOnly(int c, const rack::engine::Input* source,
                                                           ChannelDrive& drive) {
    // Only the gate is set: the fresh drive is already not playing and without offset, and whether
    // it has a gate source counts only while it plays.
    const bool hasGateSource = source != nullptr;
    if (hasGateSource) gateTriggers[c].process(source->voltages[0], GATE_LOW, GATE_HIGH);
    drive.gate = !hasGateSource || gateTriggers[c].isHigh();
}

// A channel's pitch in volts from its knob, pitch source, sequencer offset and FM input; in PWM
// mode the FM input goes to `pwmVolts` instead.
[[gnu::always_inline]] inline float Tarnwail::channelPitch(int c, const rack::engine::Input* source,
                                                           float offset, bool quantize, float* pwmVolts) {
    float pitch = params[FREQUENCY_PARAM + c].getValue();
    // A source is a patched input, so its first channel is its voltage.
    if (source) pitch += source->voltages[0];
    pitch += offset;
    if (quantize) pitch = std::round(pitch * 12.f) / 12.f;
    const float fm = inputs[FM_INPUT + c].getVoltage(0);
    // In PWM mode the FM input sets the pulse width instead of the pitch.
    if (c < PULSE_CHANNELS && waves[c] == WAVE_PWM)
        pwmVolts[c] = fm;
    else
        pitch += fm;
    return pitch;
}

void Tarnwail::updateLights(const ChannelDrive* drives) {
    float values[CHANNELS] = {};
    if (uiMode == MODE_SETTINGS) {
        const int s = settingsChannel;
        const float blink = blinkPhase < 0.5f ? 1.f : 0.f;
        values[0] = quantizeOn[s] ? 1.f : 0.f;
        values[1] = sequencerOn[s] ? 1.f : 0.f;
        values[2] = blink;
        values[3] = blink;
    } else if (uiMode == MODE_RECORDING) {
        values[recordCount % CHANNELS] = 1.f;
    } else {
        for (int c = 0; c < CHANNELS; ++c) {
            const ChannelDrive& d = drives[c];
            const bool lit = d.playing ? (d.hasGateSource && gateTriggers[c].isHigh()) : d.gate;
            values[c] = lit ? 1.f : 0.f;
        }
    }
    for (int c = 0; c < CHANNELS; ++c) lights[CHANNEL_LIGHT + c].setBrightness(values[c]);
}

void Tarnwail::process(const ProcessArgs& args) {
    // The usual sample: no button down now or on the sample before, so nothing to time or act on.
    if (knobs)
        readWaveKnobs();
    else if (anyButtonHeld || anyWaveButtonDown())
        processButtons(args.sampleTime);

    // Each channel's gate and pitch come from its own input or the nearest patched one below it.
    const rack::engine::Input* gateSources[CHANNELS];
    const rack::engine::Input* pitchSources[CHANNELS];
    findSources(gateSources, pitchSources);
    // Only this thread writes the mode and the channel it is about, so one reading serves all four.
    const int recordingChannel = uiMode == MODE_RECORDING ? int(settingsChannel) : -1;
    const rack::engine::Param* knob = params.data();
    ChannelDrive drives[CHANNELS];
    float pitches[CHANNELS];
    float pwmVolts[CHANNELS] = {};
    // The usual sample: no channel has its sequencer on, is quantised or waits for a restart, so
    // each channel is its gate and pitch alone, without the sequencer's tests.
    bool plain = true;
#pragma GCC unroll 4
    for (int c = 0; c < CHANNELS; ++c) plain &= !sequencerOn[c] & !quantizeOn[c] & !restartRequested[c];
    // The two cases in loops of their own: the plain one unrolled, so that each channel's indices
    // and the pulse channels' test are constants.
    if (plain) {
#pragma GCC unroll 4
        for (int c = 0; c < CHANNELS; ++c) {
            driveGateOnly(c, gateSources[c], drives[c]);
            pitches[c] = channelPitch(c, pitchSources[c], drives[c].offset, false, pwmVolts);
        }
    } else {
        for (int c = 0; c < CHANNELS; ++c) {
            driveChannel(c, gateSources[c], recordingChannel, drives[c]);
            pitches[c] = channelPitch(c, pitchSources[c], drives[c].offset, quantizeOn[c], pwmVolts);
        }
    }

    // The four phase steps first: independent of each other, their polynomials overlap.
    // A new rate makes every memo compute again; otherwise each compares its pitch only.
    if (args.sampleRate != stepRate || args.sampleTime != stepTime) {
        stepRate = args.sampleRate;
        stepTime = args.sampleTime;
        for (lintmoor::PhaseStepMemo& memo : phaseSteps) memo.forget();
    }
    float steps[CHANNELS];
    for (int c = 0; c < CHANNELS; ++c) steps[c] = phaseSteps[c](pitches[c], stepRate, stepTime);

    float raw[CHANNELS];
#pragma GCC unroll 3
    for (int c = 0; c < PULSE_CHANNELS; ++c) {
        lintmoor::PulseVoice& voice = pulseVoices[c];
        const float d = steps[c];
        const int wave = waves[c];
        voice.pendingWidth = wave < WAVE_PWM ? lintmoor::PULSE_WIDTHS[wave] : pwmWidth(pwmVolts[c]);
        voice.pendingGate = drives[c].gate;
        float sync = -1.f;
        if (c == 1 && isOn(knob[SYNC_PARAM].getValue()) && pulseVoices[0].syncTime >= 0.f)
            sync = pulseVoices[0].syncTime;
        raw[c] = voice.step(d, sync);
    }
    raw[3] = wave4Voice.step(steps[3], waves[3], drives[3].gate);

    // Ring modulation: the product is negated.
    if (isOn(knob[RING2_PARAM].getValue())) raw[1] = -(raw[0] * raw[1]);
    if (isOn(knob[RING3_PARAM].getValue())) raw[2] = -(raw[0] * raw[2]);

    rack::engine::Output* out = outputs.data();
    float mix = 0.f;
    for (int c = 0; c < CHANNELS; ++c) {
        const float y = dcBlockers[c].step(5.f * raw[c]);
        out[CHANNEL_OUTPUT + c].setVoltage(y);
        // Patching a channel's own output takes it out of the mix.
        if (!out[CHANNEL_OUTPUT + c].isConnected()) mix += knob[LEVEL_PARAM + c].getValue() * y;
    }
    out[MIX_OUTPUT].setVoltage(0.5f * mix);

    // The blink moves every sample; the lights are set every lightDivider samples.
    blinkPhase += BLINK_RATE * args.sampleTime;
    if (blinkPhase >= 1.f) blinkPhase -= 1.f;
    if (++lightCounter >= lightDivider) {
        lightCounter = 0;
        updateLights(drives);
    }
}

json_t* Tarnwail::dataToJson() {
    json_t* root = json_object();
    json_t* channels = json_array();
    for (int c = 0; c < CHANNELS; ++c) {
        json_t* channel = json_object();
        json_object_set_new(channel, "wave", json_integer(waves[c]));
        json_object_set_new(channel, "quantize", json_boolean(quantizeOn[c]));
        json_object_set_new(channel, "sequencer", json_boolean(sequencerOn[c]));
        json_t* steps = json_array();
        const int length = std::clamp(int(sequenceLength[c]), 0, MAX_STEPS);
        for (int i = 0; i < length; ++i) json_array_append_new(steps, json_real(double(sequence[c][i])));
        json_object_set_new(channel, "sequence", steps);
        json_array_append_new(channels, channel);
    }
    json_object_set_new(root, "channels", channels);
    return root;
}

void Tarnwail::dataFromJson(json_t* root) {
    json_t* channels = json_object_get(root, "channels");
    if (!channels) return;
    const int count = std::min(int(json_array_size(channels)), CHANNELS);
    for (int c = 0; c < count; ++c) {
        json_t* channel = json_array_get(channels, size_t(c));
        if (json_t* wave = json_object_get(channel, "wave")) {
            const json_int_t value = json_is_integer(wave) ? json_integer_value(wave) : 0;
            waves[c] = int(std::clamp<json_int_t>(value, 0, WAVE_COUNT - 1));
        }
        if (json_t* quantize = json_object_get(channel, "quantize")) quantizeOn[c] = json_is_true(quantize);
        if (json_t* sequencer = json_object_get(channel, "sequencer"))
            sequencerOn[c] = json_is_true(sequencer) && !knobs;
        if (json_t* steps = json_object_get(channel, "sequence")) {
            const int length = int(std::min<size_t>(json_array_size(steps), MAX_STEPS));
            for (int i = 0; i < length; ++i) {
                json_t* step = json_array_get(steps, size_t(i));
                sequence[c][i] = json_is_number(step) ? float(json_number_value(step)) : 0.f;
            }
            sequenceLength[c] = length;
        }
        sequencePosition[c] = 0;
    }
}

rack::plugin::Model* modelTarnwail = rack::createModel<Tarnwail, TarnwailWidget>("Tarnwail");
rack::plugin::Model* modelTarnwailKnobs =
    rack::createModel<TarnwailKnobs, TarnwailKnobsWidget>("TarnwailKnobs");
