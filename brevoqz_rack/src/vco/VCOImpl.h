#pragma once
// The VCO module's construction, audio path, wavetable loading and saved state (included by VCO.h).
#include <bit>
#include <exception>
#include <limits>
#include <vector>

namespace vlk::brevoqz_rack::vco {

namespace detail {
/** Temporary oscillators that name and range the slot's parameters while the module is built. */
struct alignas(16) SetupBuffer {
    unsigned char bytes[oscillator_buffer_size];
};
}  // namespace detail

template <int N>
VCO<N>::VCO() {
    std::fill(std::begin(lastUnisonVoices), std::end(lastUnisonVoices), -1);
    std::fill(std::begin(reTriggers), std::end(reTriggers), static_cast<uint8_t>(UNSET));
    std::fill(std::begin(shownPositions), std::end(shownPositions), std::numeric_limits<float>::quiet_NaN());
    CreateLockGuard lock;
    vlk::plugininfra::cpufeatures::FPUStateGuard fpuGuard;

    setupBrevoCommon(Traits::usesWavetables, false);
    wavetableCount = static_cast<int32_t>(storage->wavetableList.size());
    if constexpr (Traits::usesWavetables)
        asyncThread = std::make_unique<DevaZazivi::AsyncThread>(nullptr, [this] { loadWavetable(); });
    bindSlots();
    if constexpr (Traits::usesWavetables) loadFirstWavetable();

    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    copySlotValues();

    // Two oscillators name and range the slots' parameters; they stay until the module is built.
    auto setup = std::make_unique<detail::SetupBuffer[]>(2);
    Oscillator* a = spawnSetupOscillator(oscStorage, setup[0].bytes, false);
    Oscillator* b = spawnSetupOscillator(oscStorageDisplay, setup[1].bytes, true);
    struct DestroyInPlace {
        Oscillator* o;
        ~DestroyInPlace() { o->~Oscillator(); }
    } destroyA{a}, destroyB{b};
    for (OscillatorStorage* s : {oscStorage, oscStorageDisplay}) VCOConfig<N>::seedSlot(s);
    for (int i = 0; i < n_osc_params; ++i) paramNames[i] = oscStorage->param[i].get_name();

    configSlotKnobs();
    configModulationDepths();
    configModuleSwitches();
    VCOConfig<N>::configureVCOSpecificParameters(this);

    halfbandFilters.buildNow(halfbandM, halfbandSteep);
    audioInputFilter.reset();
    configPorts();

    modAssist.initialize(this);
    snapCalculatedNames();
    if constexpr (Traits::borrowsVoiceMemory) startVoiceMemory();
}

// The patch's first scene lends its first two oscillator slots: the audio's and the panel's.
template <int N>
void VCO<N>::bindSlots() {
    BrevoPatch& patch = storage->getPatch();
    oscStorage = &patch.scenes[0].oscillators[0];
    oscStorageDisplay = &patch.scenes[0].oscillators[1];
    oscStorage->type.value.i = N;
    oscStorageDisplay->type.value.i = N;

    int first = 100000, last = 0;
    auto include = [&first, &last](const Parameter& p) {
        if (p.id < 0) return;
        first = std::min(first, p.id);
        last = std::max(last, p.id + 1);
    };
    for (const Parameter* p : {&oscStorage->type, &oscStorage->pitch, &oscStorage->octave,
                               &oscStorage->keytrack, &oscStorage->retrigger})
        include(*p);
    for (const Parameter& p : oscStorage->param) include(p);
    firstEngineParamId = first;
    lastEngineParamId = last;
}

// Without any wavetable the module plays a sine; otherwise the list's first is built unless a
// wavetable already is.
template <int N>
void VCO<N>::loadFirstWavetable() {
    if (wavetableCount == 0) {
        oscType = ot_sine;
    } else if (!oscStorage->wavetable.has_been_built) {
        oscStorage->wavetable.queued_index = 0;
        oscStorageDisplay->wavetable.queued_index = 0;
        storage->perform_queued_wtloads();
        wavetableJsonDirty = true;
        currentWavetableIndex = oscStorage->wavetable.current_index;
    }
}

template <int N>
Oscillator* VCO<N>::spawnSetupOscillator(OscillatorStorage* slot, unsigned char* buffer, bool forDisplay) {
    Oscillator* o = spawnOscillator(slot, buffer);
    o->init_ctrltypes();
    o->init_default_values();
    o->init_extra_config();
    o->init(72.f, forDisplay, true);
    return o;
}

// Pitch, octave and the seven slot knobs, which start where the slot's values are.
template <int N>
void VCO<N>::configSlotKnobs() {
    configParam<modules::VOctParamQuantity<60>>(PITCH, -5.f, 5.f, 0.f, "Pitch (v/oct)", "");
    configParam(OCTAVE_SHIFT, -3.f, 3.f, 0.f, "Octave Shift", "")->snapEnabled = true;
    for (int slot = 0; slot < n_osc_params; ++slot) {
        const Parameter& p = oscStorage->param[slot];
        float maximum = 1.f;
        if (slot == Traits::slots.unisonVoices && p.valtype == valtype_int && p.max_value.i > p.min_value.i)
            maximum =
                static_cast<float>(9 - p.min_value.i) / static_cast<float>(p.max_value.i - p.min_value.i);
        configParam<modules::BrevoParameterParamQuantity>(slotKnob(slot), 0.f, maximum, p.get_value_f01(), "",
                                                          "");
    }
}

// Four depths per knob: the first row to pitch in octaves per volt, the rest to the slot knobs.
template <int N>
void VCO<N>::configModulationDepths() {
    for (int id = FIRST_DEPTH; id < OCTAVE_SHIFT; ++id) {
        const int knob = (id - FIRST_DEPTH) / 4;
        const std::string label = "Mod" + std::to_string((id - FIRST_DEPTH) % 4 + 1);
        if (knob == PITCH) {
            configParamNoRand(id, -1.f, 1.f, 0.f, label + " to Pitch", " Oct/V");
        } else {
            auto* q =
                configParamNoRand<modules::BrevoParameterModulationQuantity>(id, -1.f, 1.f, 0.f, label, "");
            q->sourceLabel = label;
        }
    }
}

template <int N>
void VCO<N>::configModuleSwitches() {
    configParamNoRand(RETRIGGER_STYLE, 0.f, 1.f, 0.f, "Random Phase on Retrigger", "");
    configOnOffNoRand(EXTEND_UNISON, 0.f, "Extend Unison");
    configOnOffNoRand(ABSOLUTE_UNISON, 0.f, "Absolute Unison");
    // The character menu writes whole values; a stored fraction stays as it is (the module rounds it).
    configParamNoRand(CHARACTER, 0.f, 2.f, 1.f, "Character Filter", "");
    configParamNoRand(DRIFT, 0.f, 1.f, 0.f, "Oscillator Drift", "%", 0.f, 100.f);
    configParamNoRand(OUTPUT_LEVEL, 0.f, 1.f, 1.f, "Output Level", "%", 0.f, 100.f);
}

template <int N>
void VCO<N>::configPorts() {
    configInput(PITCH_CV, "V/Oct");
    configInput(RETRIGGER, "Reset/Retrigger");
    configInput(AUDIO_INPUT, "Audio");
    for (int m = 0; m < 4; ++m) configInput(MOD_INPUT + m, "Modulation Signal " + std::to_string(m + 1));
    configOutput(OUTPUT_L, "Left (or Mono merged)");
    configOutput(OUTPUT_R, "Right");
}

// Channel 0's voice memory comes with the module.
template <int N>
void VCO<N>::startVoiceMemory() {
    voiceMemory[0] = std::make_unique<KorrelOscillator::Memory>(storage->sampleRateOversampled);
    voiceMemoryHeld.store(1, std::memory_order_release);
    voiceMemoryOffered[0] = true;
}

template <int N>
void VCO<N>::onPortChange(const PortChangeEvent& e) {
    if constexpr (Traits::borrowsVoiceMemory) {
        if (!e.connecting || e.type != rack::engine::Port::INPUT) return;
        if (e.portId != PITCH_CV && e.portId != RETRIGGER) return;
        // Every channel the cable may carry: its count may rise at any sample from here on.
        for (int c = voiceMemoryHeld.load(std::memory_order_acquire); c < rack::engine::PORT_MAX_CHANNELS;
             ++c) {
            if (voiceMemoryOffered[c]) continue;
            offeredVoiceMemory.deliver(c, new KorrelOscillator::Memory(storage->sampleRateOversampled));
            voiceMemoryOffered[c] = true;
        }
    }
}

template <int N>
VCO<N>::~VCO() {
    for (auto& o : oscillators) {
        if (o) o->~Oscillator();
        o = nullptr;
    }
    asyncThread.reset();  // waits for a load in progress before the storages go
}

template <int N>
Oscillator* VCO<N>::spawnOscillator(OscillatorStorage* slot, unsigned char* buffer) {
    Oscillator* o = spawn_osc(oscType, storage, slot, oscillatorValues, buffer);
    if constexpr (Traits::hasLowPassGate) {
        if (auto* k = dynamic_cast<KorrelOscillator*>(o)) k->useFullLpgBlocks = true;
    }
    return o;
}

template <int N>
Oscillator* VCO<N>::spawnChannelOscillator(int c) {
    if constexpr (Traits::borrowsVoiceMemory) {
        if (!voiceMemory[c]) {
            // The memory offered when the cable was patched, else (channels that came without a
            // port event) made here: the one allocation process makes.
            KorrelOscillator::Memory* memory = offeredVoiceMemory.take(c);
            voiceMemory[c].reset(memory ? memory
                                        : new KorrelOscillator::Memory(storage->sampleRateOversampled));
            if (c + 1 > voiceMemoryHeld.load(std::memory_order_relaxed))
                voiceMemoryHeld.store(c + 1, std::memory_order_release);
        }
        auto* k = new (oscillatorBuffers[c])
            KorrelOscillator(storage, oscStorage, oscillatorValues, *voiceMemory[c]);
        k->useFullLpgBlocks = true;
        return k;
    }
    return spawnOscillator(oscStorage, oscillatorBuffers[c]);
}

template <int N>
void VCO<N>::copySlotValues() {
    if (slotValuesCopied) return;
    slotValuesCopied = true;
    copyScenedataSubset(0, firstEngineParamId, lastEngineParamId);
    const BrevoPatch& patch = storage->getPatch();
    const int sceneFirst = patch.scene_first_id[0];
    for (int id = firstEngineParamId; id < lastEngineParamId && id < n_value_block; ++id)
        oscillatorValues[id] = patch.value_block[id - sceneFirst];
}

template <int N>
bool VCO<N>::isBipolar(int paramId) {
    if (paramId == PITCH) return true;
    if (isSlotKnob(paramId)) return oscStorage->param[paramId - OSC_PARAM_0].is_bipolar();
    return false;
}

template <int N>
void VCO<N>::setHalfband(int order, bool steep) {
    if (order < 1 || order > 6) return;
    if (order == halfbandM && steep == halfbandSteep) return;
    halfbandM = order;
    halfbandSteep = steep;
    halfbandFilters.post(order, steep);
}

// ---- audio path

template <int N>
bool VCO<N>::runTrigger(int c, float v) {
    uint8_t& s = reTriggers[c];
    if (s == UNSET) {
        if (v >= 0.55f)
            s = HIGH;
        else if (v <= 0.45f)
            s = LOW;
        return false;
    }
    if (s == LOW && v >= 0.55f) {
        s = HIGH;
        return true;
    }
    if (s == HIGH && v <= 0.45f) s = LOW;
    return false;
}

template <int N>
bool VCO<N>::drainRequests() {
    WavetableLoadRequest newest;
    uint8_t idle = LIST_IDLE;
    if (!wavetableListUser.compare_exchange_strong(idle, LIST_LOADING)) return false;  // rescanning
    if (!loadRequests.takeNewest(newest)) {
        wavetableListUser = LIST_IDLE;
        return false;
    }
    pendingLoadRequest = newest;
    wavetableLoadInProgress = true;
    asyncThread->run_once();
    return true;
}

template <int N>
void VCO<N>::process(const ProcessArgs&) {
    static_assert(rack::engine::PORT_MAX_CHANNELS <= 4 && 4 <= maxChannels);
    // At most a port's channels: no more than the outputs show or the module plays.
    const int count = std::max({1, inputs[PITCH_CV].getChannels(), inputs[RETRIGGER].getChannels()});
    const int shown = count;
    // Setting the count zeroes the lanes above it (and leaves an unpatched output alone).
    auto setOutputChannels = [this, shown] {
        for (int o = 0; o < NUM_OUTPUTS; ++o) outputs[o].setChannels(shown);
    };
    if constexpr (Traits::usesWavetables) {
        if (wavetableCount == 0 || wavetableLoadInProgress.load()) {
            setOutputChannels();
            return;
        }
        if (drainCounter >= drainInterval) {
            drainCounter = 0;
            if (drainRequests()) {
                setOutputChannels();
                return;
            }
        }
    }
    // Seven samples of eight only hand out what the last block made.
    int pos = blockPosition;
    if (pos >= blockSize || count != lastNChannels || forceRespawn) {
        startBlock(count);  // which always makes a block
        pos = 0;
    }
    auto& left = outputs[OUTPUT_L];
    auto& right = outputs[OUTPUT_R];
    const bool leftOn = left.getChannels() > 0, rightOn = right.getChannels() > 0;
    // The four lanes at once, those at and above the count at 0 V, as setting the count leaves them
    // (an unpatched output stays as it is).
    const __m128 l = _mm_load_ps(outputBlockL[pos]), r = _mm_load_ps(outputBlockR[pos]);
    if (leftOn && rightOn) {
        left.channels = right.channels = static_cast<uint8_t>(shown);
        left.setVoltageSimd4(_mm_mul_ps(l, _mm_set1_ps(5.f)));
        right.setVoltageSimd4(_mm_mul_ps(r, _mm_set1_ps(5.f)));
    } else if (leftOn) {
        left.channels = static_cast<uint8_t>(shown);
        // Half the sum at 5 V in one float product, the bits of the exact product rounded once:
        // with subnormals flushed the sum is zero or normal, so the product neither underflows nor
        // needs more than a double's digits.
        left.setVoltageSimd4(_mm_mul_ps(_mm_add_ps(l, r), _mm_set1_ps(2.5f)));
    } else if (rightOn) {
        right.channels = static_cast<uint8_t>(shown);
        right.setVoltageSimd4(_mm_mul_ps(r, _mm_set1_ps(5.f)));
    }
    if constexpr (Traits::takesAudioInput) {
        const auto& in = inputs[AUDIO_INPUT];
        audioInputBlock[pos] =
            in.getChannels() > 0 ? static_cast<float>(static_cast<double>(in.getVoltage(0)) * 0.2) : 0.f;
    }
    blockPosition = pos + 1;
    if constexpr (Traits::usesWavetables) ++drainCounter;
}

template <int N>
void VCO<N>::startBlock(int count) {
    if constexpr (Traits::borrowsVoiceMemory) {
        // Their memory is borrowed: destroying them frees nothing.
        if (forceRespawn) {
            for (auto& o : oscillators) {
                if (o) o->~Oscillator();
                o = nullptr;
            }
        }
    }
    if (count != lastNChannels || forceRespawn) {
        spawnOrInitChannels(count);
        computeBlock(count);
    } else if (blockPosition >= blockSize) {
        computeBlock(count);
    }
}

template <int N>
void VCO<N>::spawnOrInitChannels(int count) {
    lastNChannels = count;
    // The output vectors as the block's samples stand: the channels that play have what they
    // last made, the lanes of those that no longer play read 0 V from here on.
    for (int c = 0; c < 4; ++c)
        for (int s = 0; s < blockSize; ++s) {
            outputBlockL[s][c] = c < count ? blockL[c][s] : 0.f;
            outputBlockR[s][c] = c < count ? blockR[c][s] : 0.f;
        }
    slotValueKnown = false;
    slotValuesCopied = false;
    for (int i = 0; i < n_osc_params; ++i) {
        const float v = params[slotKnob(i)].getValue();
        oscStorage->param[i].set_value_f01(v, false);
    }
    copySlotValues();
    const bool resetPatched = inputs[RETRIGGER].getChannels() > 0;
    for (int c = 0; c < count; ++c) {
        const float volts = c < 4 ? inputs[PITCH_CV].getVoltage(c) : 0.f;
        const float pitch =
            (params[PITCH].getValue() + 5.f) * 12.f + (params[OCTAVE_SHIFT].getValue() + volts) * 12.f;
        if (oscillators[c]) {
            if constexpr (Traits::hasLowPassGate) {
                // A running gate keeps its voice.
                if (!oscStorage->param[Traits::slots.lowPassGate].deactivated && resetPatched) continue;
            }
            oscillators[c]->init(pitch, false, true);
        } else {
            oscillators[c] = spawnChannelOscillator(c);
            oscillators[c]->init(pitch, false, true);
        }
    }
    forceRespawn = false;
    blockPosition = 9;
}

template <int N>
void VCO<N>::computeBlock(int count) {
    bool reinitAll = wavetableLoaded();

    modAssist.setupMatrix(this);
    modAssist.updateValues(this);
    blockPosition = 0;

    const bool dcOn = doDCBlock.load();
    if (dcOn && !lastDCBlock) {
        for (auto& d : dcBlockers) d.init(dcBlockerPole);
    }
    lastDCBlock = dcOn;

    // Interface-side replacements of the decimation filters take effect here, between blocks.
    halfbandFilters.adoptPending();

    if constexpr (Traits::takesAudioInput) publishAudioInput();
    VCOConfig<N>::processVCOSpecificParameters(this, oscStorage);
    if constexpr (Traits::hasLowPassGate) {
        if (lowPassGateSwitched()) reinitAll = true;
    }

    const auto& reset = inputs[RETRIGGER];
    const int resetChannels = reset.getChannels();
    bool monoFired = false;
    if (resetChannels == 1) monoFired = runTrigger(0, reset.getVoltage(0));

    if (characterChanged()) reinitAll = true;

    const float drift = std::clamp(params[DRIFT].getValue(), 0.f, 1.f);
    const bool leftOn = outputs[OUTPUT_L].getChannels() > 0, rightOn = outputs[OUTPUT_R].getChannels() > 0;
    const float level = params[OUTPUT_LEVEL].getValue();

    // Four channels finish together, as four lanes, once each has made its block.
    const bool fourLanes = count == 4;
    for (int c = 0; c < count; ++c) {
        const bool gate = channelGate(c, resetChannels);
        bool retrigger = reinitAll;
        if (monoFired) {
            retrigger = true;
        } else if (resetChannels > 0) {
            retrigger = runTrigger(c, c < 4 ? reset.getVoltage(c) : 0.f) || reinitAll;
        }
        if (!leftOn && !rightOn) continue;

        if (loadChannelValues(c)) retrigger = true;
        const float pitch = channelPitch(c);
        copySlotValues();

        Oscillator* osc = oscillators[c];
        if (retrigger) {
            bool reinit = true;
            if constexpr (Traits::hasLowPassGate)
                reinit = oscStorage->param[Traits::slots.lowPassGate].deactivated || resetChannels == 0;
            if (reinit) osc->init(pitch, false, true);
        }
        osc->setGate(gate);
        osc->process_block(pitch, drift, true, false, 0.f);
        // Halved straight from the oscillator's block into the first blockSize samples here.
        halfbandFilters[c].process_block_D2(osc->outputLeft, osc->outputRight, oscBlockSize, blockL[c],
                                            blockR[c]);
        if (fourLanes) continue;
        if (c < 4)
            finishChannel<true>(c, level);
        else
            finishChannel<false>(c, level);
    }
    if (fourLanes && (leftOn || rightOn)) finishFourChannels(level);
}

// The four channels' level and DC blockers as one of four lanes, each lane's operations those of
// the channel's own pass, in the same order.
template <int N>
void VCO<N>::finishFourChannels(float level) {
    using FourBlocker = vlk::basic_blocks::dsp::DcBlocker<vlk::basic_blocks::dsp::FourLanes>;
    auto gather = [this](int first) {
        FourBlocker b;
        const DcBlocker* d = &dcBlockers[first];
        b.pole = _mm_setr_ps(d[0].pole, d[1].pole, d[2].pole, d[3].pole);
        b.lastIn = _mm_setr_ps(d[0].lastIn, d[1].lastIn, d[2].lastIn, d[3].lastIn);
        b.lastOut = _mm_setr_ps(d[0].lastOut, d[1].lastOut, d[2].lastOut, d[3].lastOut);
        return b;
    };
    auto scatter = [this](int first, const FourBlocker& b) {
        alignas(16) float in[4], out[4];
        _mm_store_ps(in, b.lastIn);
        _mm_store_ps(out, b.lastOut);
        for (int c = 0; c < 4; ++c) {
            dcBlockers[first + c].lastIn = in[c];
            dcBlockers[first + c].lastOut = out[c];
        }
    };
    const bool dcOn = doDCBlock.load();
    FourBlocker left, right;
    if (dcOn) left = gather(0), right = gather(maxChannels);
    const __m128 gain = _mm_set1_ps(level);
    // Four samples at a time: each channel's four turned into one vector per sample and back.
    auto run = [&](float(&block)[maxChannels][oscBlockSize], float(&shown)[blockSize][4], FourBlocker& dc,
                   int h) {
        __m128 v0 = _mm_load_ps(&block[0][h]), v1 = _mm_load_ps(&block[1][h]), v2 = _mm_load_ps(&block[2][h]),
               v3 = _mm_load_ps(&block[3][h]);
        _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
        v0 = _mm_mul_ps(v0, gain), v1 = _mm_mul_ps(v1, gain), v2 = _mm_mul_ps(v2, gain),
        v3 = _mm_mul_ps(v3, gain);
        if (dcOn) v0 = dc.process(v0), v1 = dc.process(v1), v2 = dc.process(v2), v3 = dc.process(v3);
        _mm_store_ps(shown[h], v0), _mm_store_ps(shown[h + 1], v1), _mm_store_ps(shown[h + 2], v2),
            _mm_store_ps(shown[h + 3], v3);
        _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
        _mm_store_ps(&block[0][h], v0), _mm_store_ps(&block[1][h], v1), _mm_store_ps(&block[2][h], v2),
            _mm_store_ps(&block[3][h], v3);
    };
    for (int h = 0; h < blockSize; h += 4) {
        run(blockL, outputBlockL, left, h);
        run(blockR, outputBlockR, right, h);
    }
    if (dcOn) scatter(0, left), scatter(maxChannels, right);
}

template <int N>
template <bool shown>
void VCO<N>::finishChannel(int c, float level) {
    // Through pointers of their own, so each sample's loads and stores take immediate offsets.
    float* __restrict l = blockL[c];
    float* __restrict r = blockR[c];
    float* __restrict shownL = &outputBlockL[0][c & 3];
    float* __restrict shownR = &outputBlockR[0][c & 3];
    auto store = [l, r, shownL, shownR](int s, float x, float y) {
        l[s] = x;
        r[s] = y;
        if constexpr (shown) {
            shownL[4 * s] = x;
            shownR[4 * s] = y;
        }
    };
    if (doDCBlock.load()) {
        // Worked on copies, so the filters' states stay in registers across the block.
        DcBlocker left = dcBlockers[c], right = dcBlockers[maxChannels + c];
        for (int s = 0; s < blockSize; ++s) store(s, left.process(l[s] * level), right.process(r[s] * level));
        dcBlockers[c] = left;
        dcBlockers[maxChannels + c] = right;
    } else {
        for (int s = 0; s < blockSize; ++s) store(s, l[s] * level, r[s] * level);
    }
}

// A finished wavetable load restarts every voice on the new table.
template <int N>
bool VCO<N>::wavetableLoaded() {
    const int32_t loads = wavetableLoadCount.load();
    const bool loaded = loads != lastSeenLoadCount;
    lastSeenLoadCount = loads;
    return loaded;
}

// The audio input, upsampled to the oscillators' rate, where the oscillators read it. An input that
// stays patched but falls silent leaves the filter's state decaying toward zero: tiny values are
// flushed, so it never reaches the denormal range, where the targets' four lanes part.
template <int N>
void VCO<N>::publishAudioInput() {
    alignas(16) float filtered[2][oscBlockSize]{};
    if (inputs[AUDIO_INPUT].getChannels() > 0)
        audioInputFilter.process_block_U2_flushing_tiny(audioInputBlock, audioInputBlock, filtered[0],
                                                        filtered[1], oscBlockSize);
    storage->publishAudioIn(0, filtered[0]);
    storage->publishAudioIn(1, filtered[1]);
    std::fill(std::begin(audioInputBlock), std::end(audioInputBlock), 0.f);
}

// Switching the gate on or off restarts every voice.
template <int N>
bool VCO<N>::lowPassGateSwitched() {
    const int32_t lpgOff = oscStorage->param[Traits::slots.lowPassGate].deactivated ? 1 : 0;
    const bool switched = lpgOff != lastLPGDeactivated;
    lastLPGDeactivated = lpgOff;
    return switched;
}

// The character filter is the patch's: a new choice goes there and restarts every voice.
template <int N>
bool VCO<N>::characterChanged() {
    const int character = static_cast<int>(std::round(params[CHARACTER].getValue()));
    BrevoPatch& patch = storage->getPatch();
    if (character == patch.characterValue()) return false;
    patch.setCharacterValue(character);
    return true;
}

// One reset channel gates every voice; several gate a voice each, and voices past the fourth
// channel stay closed.
template <int N>
bool VCO<N>::channelGate(int c, int resetChannels) {
    const auto& reset = inputs[RETRIGGER];
    if (resetChannels == 1) return reset.getVoltage(0) > 2.f;
    if (resetChannels > 1) return c < 4 && reset.getVoltage(c) > 2.f;
    return true;
}

// Channel c's modulated knob values into the slot, with the module's unison and retrigger switches;
// true when the unison voice count changed, which restarts the voice.
template <int N>
bool VCO<N>::loadChannelValues(int c) {
    bool unisonChanged = false;
    const bool mayMove = slotValuesMayMove(c);
    for (int i = 0; i < n_osc_params && mayMove; ++i) {
        Parameter& p = oscStorage->param[i];
        const float x = modAssist.values[slotKnob(i)][c];
        // The same position over the value it gave last time gives that value again.
        const LoadedKnob seen = loadedKnob(p, x);
        if (slotValueKnown && seen == loadedKnobs[i]) continue;
        p.set_value_f01(x, false);
        loadedKnobs[i] = loadedKnob(p, x);
        slotValuesCopied = false;
    }
    slotValueKnown = true;
    if constexpr (Traits::capsUnison) {
        const int voices = oscStorage->param[Traits::slots.unisonVoices].value.i;
        if (voices != lastUnisonVoices[c]) {
            lastUnisonVoices[c] = voices;
            unisonChanged = true;
        }
    }
    const bool randomPhase = params[RETRIGGER_STYLE].getValue() > 0.5f;
    if (oscStorage->retrigger.value.b != randomPhase) {
        oscStorage->retrigger.value.b = randomPhase;
        slotValuesCopied = false;
    }
    if constexpr (Traits::capsUnison) {
        Parameter& detune = oscStorage->param[Traits::slots.unisonDetune];
        const bool ext = params[EXTEND_UNISON].getValue() > 0.5f;
        if (detune.extend_range != ext) {
            detune.set_extend_range(ext);
            slotRangeMoved();
            slotValuesCopied = false;
        }
        detune.absolute = params[ABSOLUTE_UNISON].getValue() > 0.5f;
    }
    return unisonChanged;
}

template <int N>
typename VCO<N>::LoadedKnob VCO<N>::loadedKnob(const Parameter& p, float x) {
    return {std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(p.value)};
}

// False when every knob's position and slot value is as the last load left it, so the load would
// pass over each: all are compared in one pass, without a branch per knob.
template <int N>
bool VCO<N>::slotValuesMayMove(int c) const {
    uint32_t differ = slotValueKnown ? 0u : 1u;
    for (int i = 0; i < n_osc_params; ++i) {
        const LoadedKnob now = loadedKnob(oscStorage->param[i], modAssist.values[slotKnob(i)][c]);
        const LoadedKnob& last = loadedKnobs[i];
        differ |= (now.position ^ last.position) | (now.value ^ last.value);
    }
    return differ != 0;
}

template <int N>
float VCO<N>::channelPitch(int c) {
    const float volts = c < 4 ? inputs[PITCH_CV].getVoltage(c) : 0.f;
    return (modAssist.values[PITCH][c] + 5.f) * 12.f + (volts + params[OCTAVE_SHIFT].getValue()) * 12.f;
}

template <int N>
void VCO<N>::refreshDisplaySlot() {
    // Only knobs that moved are copied, so a value the panel set on the slot itself stays.
    for (int i = 0; i < n_osc_params; ++i) {
        const float v = params[slotKnob(i)].getValue();
        if (v == shownPositions[i]) continue;
        shownPositions[i] = v;
        oscStorageDisplay->param[i].set_value_f01(v, false);
    }
    if constexpr (Traits::capsUnison) {
        Parameter& detune = oscStorageDisplay->param[Traits::slots.unisonDetune];
        const bool ext = params[EXTEND_UNISON].getValue() > 0.5f;
        if (detune.extend_range != ext) detune.set_extend_range(ext);
        detune.absolute = params[ABSOLUTE_UNISON].getValue() > 0.5f;
    }
    VCOConfig<N>::processVCOSpecificParameters(this, oscStorageDisplay);
}

// ---- wavetable loading (background task)

template <int N>
void VCO<N>::loadWavetable() {
    WavetableLoadRequest q = pendingLoadRequest;
    q.path[WavetableLoadRequest::pathSize - 1] = 0;
    try {
        if (q.pathWasCut) throw std::length_error("the wavetable path is longer than 255 characters");
        if (q.index < 0) {
            oscStorage->wavetable.queued_path = q.path;
            oscStorageDisplay->wavetable.queued_path = q.path;
            oscStorage->wavetable.untagged_frame_size = q.untaggedFrameSize;
            oscStorageDisplay->wavetable.untagged_frame_size = q.untaggedFrameSize;
            storage->perform_queued_wtloads();
            wavetableJsonDirty = true;
            currentWavetableIndex = -1;
        } else {
            int n;
            {
                std::lock_guard<std::mutex> listLock(storage->wavetableListMutex);
                n = static_cast<int>(storage->wavetableList.size());
            }
            const int id = std::min(q.index, n - 1);
            oscStorage->wavetable.queued_index = id;
            oscStorageDisplay->wavetable.queued_index = id;
            storage->perform_queued_wtloads();
            wavetableJsonDirty = true;
            currentWavetableIndex = oscStorage->wavetable.current_index;
        }
    } catch (const std::exception& e) {
        WARN("Failed to load wavetable: %s", e.what());
        wavetableListUser = LIST_IDLE;
        wavetableLoadInProgress = false;
        return;
    }
    wavetableLoadCount.fetch_add(1);
    wavetableListUser = LIST_IDLE;
    wavetableLoadInProgress = false;
}

// ---- saved state

template <int N>
json_t* VCO<N>::makeModuleSpecificJson() {
    json_t* result = json_object();
    if constexpr (Traits::usesWavetables) {
        if (wavetableCount > 0) writeWavetableJson(result);
    }
    json_t* natural = json_array();
    for (int i = 0; i < n_osc_params; ++i) {
        const Parameter& p = oscStorage->param[i];
        json_t* entry = json_object();
        json_object_set_new(entry, "index", json_integer(i));
        json_object_set_new(entry, "valtype", json_integer(p.valtype));
        if (p.valtype == valtype_int) json_object_set_new(entry, "val_i", json_integer(p.value.i));
        if (p.valtype == valtype_bool) json_object_set_new(entry, "val_b", json_boolean(p.value.b));
        if (p.valtype == valtype_float)
            json_object_set_new(entry, "val_f", json_real(static_cast<double>(p.value.f)));
        json_array_append_new(natural, entry);
    }
    json_object_set_new(result, "paramNatural", natural);
    json_object_set_new(result, "halfbandM", json_integer(halfbandM));
    json_object_set_new(result, "halfbandSteep", json_boolean(halfbandSteep));
    json_object_set_new(result, "doDCBlock", json_boolean(doDCBlock.load()));
    json_object_set_new(result, "displayPolyChannel", json_integer(displayPolyChannel.load()));
    return result;
}

template <int N>
void VCO<N>::writeWavetableJson(json_t* result) {
    json_t* wt = json_object();
    const Wavetable& table = oscStorage->wavetable;
    std::vector<uint8_t> blob;
    bool encode = false;
    {
        // The table is read under the wavetable lock: a load may be rebuilding it.
        std::lock_guard<ByteSpinLock> lock(storage->wavetableLock);
        json_object_set_new(wt, "draw3D", json_boolean(draw3D.load()));
        json_object_set_new(wt, "display_name", json_string(oscStorage->wavetable_display_name.c_str()));
        json_object_set_new(wt, "n_tables", json_integer(table.n_tables));
        json_object_set_new(wt, "n_samples", json_integer(table.n_samples));
        // The key shows the flags as the table holds them; the blob's own flags say what its samples
        // are (16-bit at half scale), whatever the table was built from.
        json_object_set_new(wt, "flags", json_integer(table.flags));
        const uint16_t savedFlags = static_cast<uint16_t>((table.flags & ~wtf_int16_is_16) | wtf_int16);
        // Cleared before encoding: a load finishing meanwhile sets it again for the next save.
        encode = wavetableJsonDirty.exchange(false);
        if (encode) {
            const uint32_t samples = static_cast<uint32_t>(table.n_samples);
            const uint16_t frames = static_cast<uint16_t>(table.n_tables);
            blob.resize(sizeof(wt_header) + 2u * frames * samples);
            wt_header h{};
            h.n_samples = static_cast<int32_t>(samples);
            h.n_tables = static_cast<int16_t>(frames);
            h.flags = savedFlags;
            std::memcpy(blob.data(), &h, sizeof h);
            for (uint16_t f = 0; f < frames; ++f)
                std::memcpy(blob.data() + sizeof(wt_header) + 2u * f * samples,
                            table.int16_tables[0][f] + FIRoffsetI16, 2u * samples);
        }
    }
    if (encode) wavetableJsonData = rack::string::toBase64(blob);
    json_object_set_new(wt, "data", json_string(wavetableJsonData.c_str()));
    json_object_set_new(result, "wavetable", wt);
}

template <int N>
void VCO<N>::readModuleSpecificJson(json_t* modJ) {
    if constexpr (Traits::usesWavetables) {
        json_t* wt = json_is_object(modJ) ? json_object_get(modJ, "wavetable") : nullptr;
        json_t* data = wt ? json_object_get(wt, "data") : nullptr;
        if (!json_is_string(data)) return;
        readWavetableJson(wt);
    }
    readPlainJson(modJ);
}

template <int N>
void VCO<N>::readWavetableJson(json_t* wt) {
    if (json_t* d3 = json_object_get(wt, "draw3D")) draw3D = json_is_true(d3);
    const std::vector<uint8_t> bytes =
        rack::string::fromBase64(json_string_value(json_object_get(wt, "data")));
    // The blob is checked against the wavetable limits before anything is rebuilt; a blob that
    // does not fit keeps the current table, name and position.
    if (bytes.size() < sizeof(wt_header)) return;
    wt_header h;
    std::memcpy(&h, bytes.data(), sizeof h);
    const int64_t samples = h.n_samples, frames = h.n_tables;
    const bool powerOfTwo = samples > 0 && (samples & (samples - 1)) == 0;
    if (!powerOfTwo || samples > max_wtable_samples || frames < 1 || frames > max_subtables) return;
    const size_t sampleBytes = static_cast<size_t>((h.flags & wtf_int16) ? 2 : 4) * samples * frames;
    if (bytes.size() < sizeof(wt_header) + sampleBytes) return;

    std::vector<uint8_t> samplesCopy(bytes.begin() + sizeof(wt_header), bytes.end());
    {
        std::lock_guard<ByteSpinLock> lock(storage->wavetableLock);
        wt_header h1 = h, h2 = h;
        oscStorage->wavetable.BuildWT(samplesCopy.data(), h1, false);
        oscStorageDisplay->wavetable.BuildWT(samplesCopy.data(), h2, false);
        wavetableLoadCount.fetch_add(1);
        wavetableJsonDirty = true;
    }
    if (json_t* name = json_object_get(wt, "display_name"); json_is_string(name)) {
        const std::string text = json_string_value(name);
        int index = -1;
        {
            std::lock_guard<std::mutex> listLock(storage->wavetableListMutex);
            for (size_t i = 0; i < storage->wavetableList.size(); ++i)
                if (storage->wavetableList[i].name == text) {
                    index = static_cast<int>(i);
                    break;
                }
        }
        for (OscillatorStorage* s : {oscStorage, oscStorageDisplay}) {
            s->wavetable.current_index = index;
            s->wavetable_display_name = text;
        }
        currentWavetableIndex = index;
    }
}

template <int N>
void VCO<N>::readPlainJson(json_t* modJ) {
    if (!json_is_object(modJ)) {
        doDCBlock = true;
        return;
    }
    json_t* m = json_object_get(modJ, "halfbandM");
    json_t* steep = json_object_get(modJ, "halfbandSteep");
    if (m && steep) {
        const int order = json_is_integer(m) ? static_cast<int>(json_integer_value(m)) : 0;
        if (order >= 1 && order <= 6) {
            const bool s = json_is_true(steep);
            if (order != halfbandM || s != halfbandSteep) {
                halfbandM = order;
                halfbandSteep = s;
                halfbandFilters.post(order, s);
            }
        }
    }
    json_t* dc = json_object_get(modJ, "doDCBlock");
    doDCBlock = !dc || json_is_true(dc);
    json_t* channel = json_object_get(modJ, "displayPolyChannel");
    if (json_is_integer(channel)) displayPolyChannel = static_cast<int32_t>(json_integer_value(channel));
}

}  // namespace vlk::brevoqz_rack::vco
