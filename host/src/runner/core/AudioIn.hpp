#pragma once
// Plays a WAV file onto its outputs, one output per file channel (up to 8): a sample s becomes
// s x 10 volts; silence after the end. A file at another rate than the run's plays at its own
// speed: it is converted to the run's rate before the run (and again should the rate change).
#include "CoreModule.hpp"
#include "../WavFile.hpp"

namespace zazivi::runner {

class AudioIn : public CoreModule {
  public:
    static constexpr int kOutputs = 8;

    AudioIn();
    bool prepare(const std::string& patchFolder, std::string& error) override;
    void process(const ProcessArgs& args) override;
    void onReset() override { position_ = 0; }
    void onSampleRateChange(const SampleRateChangeEvent& e) override;

    // The file as it plays at the run's rate.
    const WavData& played() const { return converted_ ? convertedWav_ : file_; }

  private:
    // Converts the file to `rate` into convertedWav_, or plays it as it is at its own rate.
    bool convertTo(float rate, std::string& error);

    WavData file_;
    WavData convertedWav_;
    bool converted_ = false;
    float runRate_ = 0.f;
    int playedChannels_ = 0;
    size_t position_ = 0;
};

}  // namespace zazivi::runner
