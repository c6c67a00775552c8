#include "OscillatorTestSupport.h"

#include <cmath>
#include <cstring>

namespace osctest {

std::string dataDir() {
    return BREVO_TEST_DATA_DIR;
}

OscillatorRig::OscillatorRig(int type_, int scene, int slotIndex, bool withData) : type(type_) {
    BrevoStorageConfig config;
    config.dataPath = withData ? dataDir() : BrevoStorage::skipPatchLoadDataPathSentinel;
    config.createUserDirectories = false;
    config.scanWavetablesAndPatches = false;
    config.randomSeed = 4711;
    storage = std::make_unique<BrevoStorage>(config);
    auto& patch = storage->getPatch();
    slotStorage = &patch.scenes[scene].oscillators[slotIndex];
    slotStorage->type.value.i = type;
    patch.update_controls(false, slotStorage, false);
    values.resize(n_total_params + 16);
    syncValues();
    spawn();
}

OscillatorRig::~OscillatorRig() {
    if (oscillator) oscillator->~Oscillator();
}

void OscillatorRig::setFloat(int i, float v) {
    param(i).value.f = v;
    values[param(i).id].f = v;
}

void OscillatorRig::setInt(int i, int v) {
    param(i).value.i = v;
    values[param(i).id].i = v;
}

void OscillatorRig::syncValues() {
    for (auto& p : slotStorage->param) values[p.id] = p.value;
}

Oscillator& OscillatorRig::spawn() {
    if (oscillator) oscillator->~Oscillator();
    oscillator = spawn_osc(type, storage.get(), slotStorage, values.data(), buffer.bytes);
    return *oscillator;
}

void OscillatorRig::render(int blocks, float pitch, bool stereo, float drift, bool FM, float FMdepth) {
    for (int b = 0; b < blocks; ++b) {
        oscillator->process_block(pitch, drift, stereo, FM, FMdepth);
        left.insert(left.end(), oscillator->outputLeft, oscillator->outputLeft + 16);
        if (stereo) right.insert(right.end(), oscillator->outputRight, oscillator->outputRight + 16);
    }
}

void buildWavetable(Wavetable& wt, int n, const std::vector<std::vector<float>>& frames, uint16_t flags) {
    wt_header h{};
    std::memcpy(h.tag, "dorx", 4);
    h.n_samples = n;
    h.n_tables = static_cast<int16_t>(frames.size());
    h.flags = flags;
    std::vector<float> data;
    std::vector<int16_t> data16;
    for (const auto& f : frames)
        for (float x : f) {
            data.push_back(x);
            const float scale = (flags & wtf_int16_is_16) ? 32767.f : 16383.f;
            data16.push_back(static_cast<int16_t>(std::lrint(x * scale)));
        }
    void* bytes = (flags & wtf_int16) ? static_cast<void*>(data16.data()) : static_cast<void*>(data.data());
    ASSERT_TRUE(wt.BuildWT(bytes, h, false));
}

double rms(const std::vector<float>& x, size_t from) {
    double s = 0;
    for (size_t i = from; i < x.size(); ++i) s += double(x[i]) * x[i];
    return x.size() > from ? std::sqrt(s / double(x.size() - from)) : 0.0;
}

}  // namespace osctest
