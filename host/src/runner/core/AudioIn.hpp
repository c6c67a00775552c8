#pragma once
// Plays a WAV file onto its outputs, one output per file channel (up to 8): a sample s becomes
// s x 10 volts; silence after the end.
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

    const WavData& wav() const { return wav_; }

  private:
    WavData wav_;
    int playedChannels_ = 0;
    size_t position_ = 0;
};

}  // namespace zazivi::runner
