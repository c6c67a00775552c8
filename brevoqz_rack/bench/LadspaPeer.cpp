#include "LadspaPeer.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

namespace {
float hintedDefault(const LADSPA_PortRangeHint& h, float sampleRate) {
    const auto d = h.HintDescriptor;
    float lo = h.LowerBound, hi = h.UpperBound;
    if (LADSPA_IS_HINT_SAMPLE_RATE(d)) {
        lo *= sampleRate;
        hi *= sampleRate;
    }
    const bool log = LADSPA_IS_HINT_LOGARITHMIC(d) && lo > 0 && hi > 0;
    auto between = [&](float w) {
        return log ? std::exp(std::log(lo) * (1 - w) + std::log(hi) * w) : lo * (1 - w) + hi * w;
    };
    if (LADSPA_IS_HINT_DEFAULT_MINIMUM(d)) return lo;
    if (LADSPA_IS_HINT_DEFAULT_LOW(d)) return between(0.25f);
    if (LADSPA_IS_HINT_DEFAULT_MIDDLE(d)) return between(0.5f);
    if (LADSPA_IS_HINT_DEFAULT_HIGH(d)) return between(0.75f);
    if (LADSPA_IS_HINT_DEFAULT_MAXIMUM(d)) return hi;
    if (LADSPA_IS_HINT_DEFAULT_0(d)) return 0.f;
    if (LADSPA_IS_HINT_DEFAULT_1(d)) return 1.f;
    if (LADSPA_IS_HINT_DEFAULT_100(d)) return 100.f;
    if (LADSPA_IS_HINT_DEFAULT_440(d)) return 440.f;
    if (LADSPA_IS_HINT_BOUNDED_BELOW(d)) return lo;
    return 0.f;
}
}  // namespace

LadspaPeer::LadspaPeer(const std::string& file, const std::string& label, float sampleRate,
                       std::vector<std::pair<int, float>> controls) {
    library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        failure = "cannot open " + file;
        return;
    }
    auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(library, "ladspa_descriptor"));
    for (unsigned long i = 0; entry && !descriptor; ++i) {
        const LADSPA_Descriptor* d = entry(i);
        if (!d) break;
        if (label == d->Label) descriptor = d;
    }
    if (!descriptor) {
        failure = "no plug-in " + label + " in " + file;
        return;
    }
    controlValues.assign(descriptor->PortCount, 0.f);
    for (unsigned long p = 0; p < descriptor->PortCount; ++p) {
        const auto pd = descriptor->PortDescriptors[p];
        if (LADSPA_IS_PORT_AUDIO(pd))
            (LADSPA_IS_PORT_INPUT(pd) ? audioIn : audioOut).push_back(p);
        else if (LADSPA_IS_PORT_INPUT(pd))
            controlValues[p] = hintedDefault(descriptor->PortRangeHints[p], sampleRate);
    }
    for (auto [port, value] : controls) controlValues[port] = value;
    const int copies = (audioIn.size() == 1 && audioOut.size() == 1) ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
        LADSPA_Handle h = descriptor->instantiate(descriptor, static_cast<unsigned long>(sampleRate));
        for (unsigned long p = 0; p < descriptor->PortCount; ++p)
            if (!LADSPA_IS_PORT_AUDIO(descriptor->PortDescriptors[p]))
                descriptor->connect_port(h, p, &controlValues[p]);
        if (descriptor->activate) descriptor->activate(h);
        instances.push_back(h);
    }
}

LadspaPeer::~LadspaPeer() {
    for (auto h : instances) {
        if (descriptor->deactivate) descriptor->deactivate(h);
        descriptor->cleanup(h);
    }
    if (library) dlclose(library);
}

void LadspaPeer::process(float* left, float* right, unsigned long frames) {
    scratchL.resize(frames);
    scratchR.resize(frames);
    if (instances.size() == 2) {  // mono: one instance per side
        float* ins[2] = {left, right};
        float* outs[2] = {scratchL.data(), scratchR.data()};
        for (int c = 0; c < 2; ++c) {
            descriptor->connect_port(instances[c], audioIn[0], ins[c]);
            descriptor->connect_port(instances[c], audioOut[0], outs[c]);
            descriptor->run(instances[c], frames);
        }
    } else if (audioIn.size() == 1) {  // mono in, stereo out: the mid signal
        mid.resize(frames);
        for (unsigned long i = 0; i < frames; ++i) mid[i] = 0.5f * (left[i] + right[i]);
        descriptor->connect_port(instances[0], audioIn[0], mid.data());
        descriptor->connect_port(instances[0], audioOut[0], scratchL.data());
        descriptor->connect_port(instances[0], audioOut[1], scratchR.data());
        descriptor->run(instances[0], frames);
    } else {
        descriptor->connect_port(instances[0], audioIn[0], left);
        descriptor->connect_port(instances[0], audioIn[1], right);
        descriptor->connect_port(instances[0], audioOut[0], scratchL.data());
        descriptor->connect_port(instances[0], audioOut[std::min<size_t>(1, audioOut.size() - 1)],
                                 scratchR.data());
        descriptor->run(instances[0], frames);
    }
    std::copy_n(scratchL.data(), frames, left);
    std::copy_n(scratchR.data(), frames, right);
}
