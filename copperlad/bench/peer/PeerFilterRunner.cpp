#include "PeerFilterRunner.hpp"

#include "PeerKorg35.hpp"
#include "PeerMoogLadder.hpp"

#include <cmath>
#include <vector>

struct PeerFilterRunner::Impl {
    std::unique_ptr<dsp> filter;
    std::vector<float> in[4], out[4];
};

PeerFilterRunner::PeerFilterRunner(Kind kind, int sampleRate) : impl_(std::make_unique<Impl>()) {
    if (kind == KORG35_CHAIN)
        impl_->filter = std::make_unique<PeerKorg35>();
    else
        impl_->filter = std::make_unique<PeerMoogLadder>();
    impl_->filter->init(sampleRate);
}

PeerFilterRunner::~PeerFilterRunner() = default;

void PeerFilterRunner::Run(int frames) {
    float* inputs[4];
    float* outputs[4];
    for (int c = 0; c < 4; ++c) {
        if (static_cast<int>(impl_->in[c].size()) < frames) {
            impl_->in[c].resize(frames);
            impl_->out[c].resize(frames);
            for (int i = 0; i < frames; ++i) impl_->in[c][i] = 0.5f * std::sin(0.01f * (i + 37 * c));
        }
        inputs[c] = impl_->in[c].data();
        outputs[c] = impl_->out[c].data();
    }
    impl_->filter->compute(frames, inputs, outputs);
}
