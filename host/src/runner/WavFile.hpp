#pragma once
// WAV reading and writing through libsndfile. Samples are floats, interleaved by frame.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace zazivi::runner {

struct WavData {
    int channels = 0;
    int sampleRate = 0;
    size_t frames = 0;
    std::vector<float> samples;  // frames * channels

    float at(size_t frame, int channel) const { return samples[frame * size_t(channels) + size_t(channel)]; }
};

// Reads a whole file; on failure returns false and says why in `error`.
bool readWav(const std::string& path, WavData& out, std::string& error);

// Writes 32-bit float WAV files frame by frame. The header, which holds the length, is brought up
// to date at a write once `headerInterval` of wall time has passed since it last was: a run that is
// killed before it can close the file leaves one that plays up to that point.
class WavWriter {
  public:
    static constexpr std::chrono::milliseconds kHeaderInterval{500};

    explicit WavWriter(std::chrono::steady_clock::duration headerInterval = kHeaderInterval)
        : headerInterval_(headerInterval) {}
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const std::string& path, int channels, int sampleRate, std::string& error);
    // Writes `frames` interleaved frames of the open file's channel count.
    bool write(const float* interleaved, size_t frames);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    int channels() const { return channels_; }

  private:
    SNDFILE* file_ = nullptr;
    int channels_ = 0;
    std::chrono::steady_clock::duration headerInterval_;
    std::chrono::steady_clock::time_point headerWritten_;
};

}  // namespace zazivi::runner
