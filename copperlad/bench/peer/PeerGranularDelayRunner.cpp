#include "PeerGranularDelayRunner.hpp"

#include "PeerGranularDelay.hpp"

struct PeerGranularDelayRunner::Impl {
    PeerGranularDelay dsp;
};

PeerGranularDelayRunner::PeerGranularDelayRunner(int sample_rate) : impl_(std::make_unique<Impl>()) {
    impl_->dsp.init(sample_rate);
}

PeerGranularDelayRunner::~PeerGranularDelayRunner() = default;

void PeerGranularDelayRunner::Run(const float* input, float* left, float* right, int frames) {
    float* inputs[1] = {const_cast<float*>(input)};
    float* outputs[2] = {left, right};
    impl_->dsp.compute(frames, inputs, outputs);
}
