#include "PeerFilterRunner.hpp"

#include "PeerKorg35.hpp"
#include "PeerMoogLadder.hpp"

#include <cmath>
#include <vector>

namespace {
constexpr int kProgramChannels = 4;  // each peer program filters four channels
}

struct PeerFilterRunner::Impl {
    std::vector<std::unique_ptr<dsp>> filters;
    std::vector<std::vector<float>> in, out;
};

PeerFilterRunner::PeerFilterRunner(Kind kind, int sampleRate, int channels)
    : impl_(std::make_unique<Impl>()) {
    const int programs = (channels + kProgramChannels - 1) / kProgramChannels;
    for (int p = 0; p < programs; ++p) {
        if (kind == KORG35_CHAIN)
            impl_->filters.push_back(std::make_unique<PeerKorg35>());
        else
            impl_->filters.push_back(std::make_unique<PeerMoogLadder>());
        impl_->filters.back()->init(sampleRate);
    }
    impl_->in.resize(programs * kProgramChannels);
    impl_->out.resize(programs * kProgramChannels);
}

PeerFilterRunner::~PeerFilterRunner() = default;

void PeerFilterRunner::Run(int frames) {
    for (size_t p = 0; p < impl_->filters.size(); ++p) {
        float* inputs[kProgramChannels];
        float* outputs[kProgramChannels];
        for (int k = 0; k < kProgramChannels; ++k) {
            const size_t c = p * kProgramChannels + k;
            if (static_cast<int>(impl_->in[c].size()) < frames) {
                impl_->in[c].resize(frames);
                impl_->out[c].resize(frames);
                for (int i = 0; i < frames; ++i)
                    impl_->in[c][i] = 0.5f * std::sin(0.01f * (i + 37 * static_cast<int>(c)));
            }
            inputs[k] = impl_->in[c].data();
            outputs[k] = impl_->out[c].data();
        }
        impl_->filters[p]->compute(frames, inputs, outputs);
    }
}
