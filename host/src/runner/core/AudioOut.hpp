#pragma once
// Records its 8 inputs into a 32-bit float WAV file at the run's rate: one file channel per channel
// of each connected input, in input order; a file sample is the voltage / 10.
//
// process() only copies voltages into a ring of fixed size; flush(), called by the runner between
// samples, writes them out. The file's channel layout is fixed at the first flush from the largest
// channel count each input carried until then.
#include "CoreModule.hpp"
#include "../WavFile.hpp"

#include <array>
#include <vector>

namespace zazivi::runner {

class AudioOut : public CoreModule {
  public:
    static constexpr int kInputs = 8;
    static constexpr int kLanes = kInputs * rack::engine::PORT_MAX_CHANNELS;
    // Frames the ring holds; the runner flushes far more often than this.
    static constexpr size_t kRingFrames = 16384;
    static constexpr size_t kFlushChunk = 1024;

    AudioOut();
    bool prepare(const std::string& patchFolder, std::string& error) override;
    bool flush(std::string& error) override;
    bool finish(std::string& error) override;
    void process(const ProcessArgs& args) override;

    const std::string& filePath() const { return filePath_; }
    int fileChannels() const { return writer_.channels(); }
    size_t droppedFrames() const { return dropped_; }

  private:
    bool openFile(std::string& error);

    std::string filePath_;
    int sampleRate_ = 48000;
    WavWriter writer_;
    bool layoutFixed_ = false;
    std::array<int, kInputs> layout_{};       // channels written per input
    std::array<int, kInputs> maxChannels_{};  // largest count seen before the layout was fixed
    std::vector<float> ring_;                 // kRingFrames x kLanes
    size_t written_ = 0;                      // frames produced by process
    size_t flushed_ = 0;                      // frames taken by flush
    // The frame stored at the ring's start. Once a flush has taken everything, the next frame goes
    // there again: the ring's whole length is a margin for late flushes, and cycling through it at
    // every flush would push the modules' own state out of the cache.
    size_t ringBase_ = 0;
    size_t dropped_ = 0;
    std::vector<float> frameBuffer_;
    // The inputs process records: all of them until the layout is fixed, then the ones it writes.
    std::array<int, kInputs> recorded_{0, 1, 2, 3, 4, 5, 6, 7};
    int recordedCount_ = kInputs;
    // The ring lane of each file channel, in file order.
    std::vector<int> fileLanes_;
};

}  // namespace zazivi::runner
