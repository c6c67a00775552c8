#include "AudioIn.hpp"

#include <rack/logger.hpp>

#include <algorithm>

namespace zazivi::runner {

AudioIn::AudioIn() {
    config(0, 0, kOutputs, 0);
    for (int i = 0; i < kOutputs; ++i) configOutput(i, "Channel " + std::to_string(i + 1));
}

bool AudioIn::prepare(const std::string& patchFolder, std::string& error) {
    json_t* path = json_object_get(data(), "path");
    if (!json_is_string(path) || json_string_length(path) == 0) {
        error = "\"data\" needs a \"path\" of the WAV file to play";
        return false;
    }
    std::string file;
    if (!resolvePath(patchFolder, json_string_value(path), file, error)) return false;
    if (!readWav(file, wav_, error)) return false;
    if (wav_.channels > kOutputs)
        WARN("AudioIn: %s has %d channels; the first %d are played", file.c_str(), wav_.channels, kOutputs);
    playedChannels_ = std::min(wav_.channels, kOutputs);
    position_ = 0;
    return true;
}

void AudioIn::process(const ProcessArgs& args) {
    (void)args;
    bool playing = position_ < wav_.frames;
    for (int i = 0; i < kOutputs; ++i) {
        float v = (playing && i < playedChannels_) ? wav_.at(position_, i) * 10.f : 0.f;
        outputs[i].setVoltage(v);
    }
    if (playing) ++position_;
}

}  // namespace zazivi::runner
