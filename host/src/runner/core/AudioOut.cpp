#include "AudioOut.hpp"

#include <rack/logger.hpp>

#include <algorithm>
#include <filesystem>

namespace zazivi::runner {

AudioOut::AudioOut() : ring_(kRingFrames * kLanes, 0.f) {
    config(0, kInputs, 0, 0);
    for (int i = 0; i < kInputs; ++i) configInput(i, "Channel " + std::to_string(i + 1));
}

bool AudioOut::prepare(const std::string& patchFolder, std::string& error) {
    json_t* path = json_object_get(data(), "path");
    if (!json_is_string(path) || json_string_length(path) == 0) {
        error = "\"data\" needs a \"path\" for the WAV file to write";
        return false;
    }
    if (!resolvePath(patchFolder, json_string_value(path), filePath_, error)) return false;
    std::error_code ec;
    auto folder = std::filesystem::path(filePath_).parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        error = "the folder of \"" + filePath_ + "\" does not exist";
        return false;
    }
    return true;
}

void AudioOut::process(const ProcessArgs& args) {
    sampleRate_ = int(args.sampleRate + 0.5f);
    if (written_ - flushed_ >= kRingFrames) {
        ++dropped_;
        return;
    }
    float* frame = &ring_[((written_ - ringBase_) % kRingFrames) * kLanes];
    if (!layoutFixed_)
        for (int i = 0; i < kInputs; ++i)
            maxChannels_[i] = std::max(maxChannels_[i], inputs[i].getChannels());
    // Each input's four lanes at once; lanes at or above its channel count record 0 V, as
    // getVoltage reads them.
    alignas(16) static constexpr uint32_t kKept[rack::engine::PORT_MAX_CHANNELS + 1][4] = {
        {0u, 0u, 0u, 0u}, {~0u, 0u, 0u, 0u}, {~0u, ~0u, 0u, 0u}, {~0u, ~0u, ~0u, 0u}, {~0u, ~0u, ~0u, ~0u}};
    for (int k = 0; k < recordedCount_; ++k) {
        const int i = recorded_[k];
        const auto& in = inputs[i];
        const int lanes = std::min<int>(in.getChannels(), rack::engine::PORT_MAX_CHANNELS);
        const __m128 kept = _mm_load_ps(reinterpret_cast<const float*>(kKept[lanes]));
        _mm_storeu_ps(frame + i * rack::engine::PORT_MAX_CHANNELS,
                      _mm_and_ps(_mm_load_ps(in.voltages), kept));
    }
    ++written_;
}

bool AudioOut::openFile(std::string& error) {
    layoutFixed_ = true;
    layout_ = maxChannels_;
    // From now on only the inputs whose lanes the file takes are recorded.
    fileLanes_.clear();
    std::array<bool, kInputs> read{};
    for (int i = 0; i < kInputs; ++i) {
        for (int c = 0; c < layout_[i]; ++c) {
            const int lane = i * rack::engine::PORT_MAX_CHANNELS + c;
            fileLanes_.push_back(lane);
            read[(lane / rack::engine::PORT_MAX_CHANNELS) % kInputs] = true;
        }
    }
    recordedCount_ = 0;
    for (int i = 0; i < kInputs; ++i)
        if (read[i]) recorded_[recordedCount_++] = i;
    const int channels = int(fileLanes_.size());
    if (channels == 0) {
        WARN("AudioOut: no input is connected; \"%s\" is not written", filePath_.c_str());
        return true;
    }
    if (!writer_.open(filePath_, channels, sampleRate_, error)) return false;
    frameBuffer_.assign(size_t(channels) * kFlushChunk, 0.f);
    return true;
}

bool AudioOut::flush(std::string& error) {
    if (filePath_.empty() || written_ == flushed_) return true;
    if (!layoutFixed_ && !openFile(error)) return false;
    if (!writer_.isOpen()) {
        flushed_ = written_;
        ringBase_ = written_;
        return true;
    }
    const size_t channels = size_t(writer_.channels());
    const size_t lanes = fileLanes_.size();
    const int* fileLanes = fileLanes_.data();
    while (flushed_ < written_) {
        size_t count = std::min(written_ - flushed_, kFlushChunk);
        for (size_t f = 0; f < count; ++f) {
            const float* frame = &ring_[((flushed_ + f - ringBase_) % kRingFrames) * kLanes];
            float* out = &frameBuffer_[f * channels];
            for (size_t j = 0; j < lanes; ++j) out[j] = frame[fileLanes[j]] / 10.f;
        }
        flushed_ += count;
        if (!writer_.write(frameBuffer_.data(), count)) {
            error = "writing \"" + filePath_ + "\" failed";
            flushed_ = written_;
            ringBase_ = written_;
            return false;
        }
    }
    ringBase_ = written_;
    return true;
}

bool AudioOut::finish(std::string& error) {
    bool ok = flush(error);
    writer_.close();
    if (ok && dropped_ > 0) {
        error = std::to_string(dropped_) + " frames were lost before they reached \"" + filePath_ + "\"";
        ok = false;
    }
    return ok;
}

}  // namespace zazivi::runner
