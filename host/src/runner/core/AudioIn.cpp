#include "AudioIn.hpp"

#include <rack/logger.hpp>

#include <samplerate.h>

#include <algorithm>
#include <cmath>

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
    if (!readWav(file, file_, error)) return false;
    if (file_.channels > kOutputs)
        WARN("AudioIn: %s has %d channels; the first %d are played", file.c_str(), file_.channels, kOutputs);
    playedChannels_ = std::min(file_.channels, kOutputs);
    position_ = 0;
    if (!convertTo(runRate_, error)) {
        error = "cannot convert \"" + file + "\" to " + std::to_string(int(runRate_)) + " Hz: " + error;
        return false;
    }
    if (converted_)
        WARN("AudioIn: %s is at %d Hz; it is converted to the run's %g Hz to play at its own speed",
             file.c_str(), file_.sampleRate, double(runRate_));
    return true;
}

void AudioIn::onSampleRateChange(const SampleRateChangeEvent& e) {
    const float before = runRate_;
    runRate_ = e.sampleRate;
    if (file_.frames == 0 || runRate_ == before) return;
    // The same time of the file goes on playing.
    const double seconds = before > 0.f ? double(position_) / double(before) : 0.0;
    std::string error;
    if (!convertTo(runRate_, error))
        WARN("AudioIn: the file cannot be converted to %g Hz: %s; it plays as it is", double(runRate_),
             error.c_str());
    position_ = size_t(std::llround(seconds * double(runRate_)));
}

bool AudioIn::convertTo(float rate, std::string& error) {
    converted_ = false;
    convertedWav_ = WavData();
    if (!(rate > 0.f) || file_.sampleRate <= 0 || float(file_.sampleRate) == rate || file_.frames == 0)
        return true;
    const double ratio = double(rate) / double(file_.sampleRate);
    WavData out;
    out.channels = file_.channels;
    out.sampleRate = int(std::lround(rate));
    out.frames = size_t(std::llround(double(file_.frames) * ratio));
    // A little room: the converter may give a frame more than the rounded length.
    out.samples.assign((out.frames + 16) * size_t(out.channels), 0.f);
    SRC_DATA job{};
    job.data_in = file_.samples.data();
    job.input_frames = long(file_.frames);
    job.data_out = out.samples.data();
    job.output_frames = long(out.frames + 16);
    job.src_ratio = ratio;
    if (int failure = src_simple(&job, SRC_SINC_MEDIUM_QUALITY, file_.channels)) {
        error = src_strerror(failure);
        return false;
    }
    // The length the file has at the new rate, silent where the converter gave fewer frames.
    out.samples.resize(out.frames * size_t(out.channels));
    convertedWav_ = std::move(out);
    converted_ = true;
    return true;
}

void AudioIn::process(const ProcessArgs& args) {
    (void)args;
    const WavData& wav = played();
    bool playing = position_ < wav.frames;
    for (int i = 0; i < kOutputs; ++i) {
        float v = (playing && i < playedChannels_) ? wav.at(position_, i) * 10.f : 0.f;
        outputs[i].setVoltage(v);
    }
    if (playing) ++position_;
}

}  // namespace zazivi::runner
