#include "PhaseVocoder.h"

#include <algorithm>

#include "dsputil/BufferAllocator.h"

namespace grainfx {

bool PhaseVocoder::Init(void** buffers, const size_t* sizes, const float* window, int32_t fft_size,
                        int32_t num_channels) {
    num_channels_ = 0;
    if (!fft_.ready() || fft_size != RealFft::kSize || num_channels < 1 || num_channels > 2) return false;
    dsputil::BufferAllocator allocators[2];
    for (int c = 0; c < 2; ++c) allocators[c].Init(buffers[c], c < num_channels ? sizes[c] : 0);

    float* fft_in = allocators[0].Allocate<float>(static_cast<size_t>(fft_size));
    float* fft_out = allocators[num_channels - 1].Allocate<float>(static_cast<size_t>(fft_size));
    const int32_t hop = fft_size / 4;
    const int32_t bins = fft_size / 2 - FrameTransformation::kHighFrequencyTruncation;
    int16_t* rings[2]{};
    int32_t num_textures = FrameTransformation::kMaxTextures;
    for (int c = 0; c < num_channels; ++c) {
        rings[c] = static_cast<int16_t*>(allocators[c].Allocate((static_cast<size_t>(fft_size) * 3 / 2) * 4));
        const size_t fit = allocators[c].free() / (static_cast<size_t>(bins) * sizeof(float));
        num_textures = std::min(num_textures, static_cast<int32_t>(std::min<size_t>(fit, 7)));
    }
    // Two slices at least: one texture and the phase arrays.
    if (!fft_in || !fft_out || !rings[0] || (num_channels == 2 && !rings[1]) || num_textures < 2)
        return false;
    for (int c = 0; c < num_channels; ++c) {
        stft_[c].Init(&fft_, fft_size, hop, fft_in, fft_out, window, rings[c], &transformations_[c]);
        float* textures = allocators[c].Allocate<float>(static_cast<size_t>(num_textures * bins));
        transformations_[c].Init(textures, fft_size, num_textures);
    }
    num_channels_ = num_channels;
    return true;
}

void PhaseVocoder::Process(const Parameters& parameters, const FloatFrame* input, FloatFrame* output, int n) {
    for (int c = 0; c < num_channels_; ++c)
        stft_[c].Process(parameters, reinterpret_cast<const float*>(input) + c,
                         reinterpret_cast<float*>(output) + c, n, 2);
}

void PhaseVocoder::Buffer() {
    for (int c = 0; c < num_channels_; ++c) stft_[c].Buffer();
}

}  // namespace grainfx
