#include "STFT.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GrainSupport.h"

namespace grainfx {

void STFT::Init(RealFft* fft, int32_t fft_size, int32_t hop_size, float* fft_in, float* fft_out,
                const float* window, int16_t* ring_memory, FrameTransformation* modifier) {
    fft_ = fft;
    fft_size_ = fft_size;
    hop_size_ = hop_size;
    buffer_size_ = fft_size + hop_size;
    fft_in_ = ifft_in_ = fft_in;
    fft_out_ = ifft_out_ = fft_out;
    window_ = window;
    window_stride_ = RealFft::kSize / fft_size;
    analysis_ = ring_memory;
    synthesis_ = ring_memory + buffer_size_;
    buffer_position_ = 0;
    process_position_ = (2 * hop_size) % buffer_size_;
    block_fill_ = 0;
    ready_ = done_ = 0;
    parameters_ = nullptr;
    modifier_ = modifier;
    std::memset(ring_memory, 0, 2 * static_cast<size_t>(buffer_size_) * sizeof(int16_t));
}

void STFT::Process(const Parameters& parameters, const float* input, float* output, int n, int stride) {
    parameters_ = &parameters;
    while (n) {
        const int k = std::min(n, hop_size_ - block_fill_);
        for (int j = 0; j < k; ++j) {
            analysis_[buffer_position_ + j] = clip16(*input * 32768.f);
            *output = static_cast<float>(synthesis_[buffer_position_ + j]) / 16384.f;
            input += stride;
            output += stride;
        }
        n -= k;
        block_fill_ += k;
        buffer_position_ += k;
        if (buffer_position_ >= buffer_size_) buffer_position_ -= buffer_size_;
        if (block_fill_ == hop_size_) {
            block_fill_ -= hop_size_;
            ++ready_;
        }
    }
}

void STFT::Buffer() {
    if (ready_ == done_) return;
    int32_t source = process_position_;
    for (int32_t i = 0; i < fft_size_; ++i) {
        fft_in_[i] = window_[i * window_stride_] * static_cast<float>(analysis_[source]);
        if (++source >= buffer_size_) source = 0;
    }
    fft_->Direct(fft_in_, fft_out_);
    if (modifier_ && parameters_)
        modifier_->Process(*parameters_, fft_out_, ifft_in_);
    else
        std::copy(fft_out_, fft_out_ + fft_size_, ifft_in_);
    fft_->Inverse(ifft_in_, ifft_out_);

    // Four windowed frames overlap with the window squared summing to 2; the inverse gives N x.
    const float scale = 1.f / static_cast<float>((fft_size_ * fft_size_ / hop_size_) >> 1);
    int32_t destination = process_position_;
    for (int32_t i = 0; i < fft_size_; ++i) {
        float x = std::trunc(ifft_out_[i] * window_[i * window_stride_] * scale);
        if (i < fft_size_ - hop_size_) x += static_cast<float>(synthesis_[destination]);
        synthesis_[destination] = clip16(x);
        if (++destination >= buffer_size_) destination = 0;
    }
    ++done_;
    process_position_ += hop_size_;
    if (process_position_ >= buffer_size_) process_position_ -= buffer_size_;
}

}  // namespace grainfx
