#include "WavFile.hpp"

#include <sndfile.h>

namespace zazivi::runner {

bool readWav(const std::string& path, WavData& out, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = "cannot read \"" + path + "\": " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.frames < 0) {
        sf_close(file);
        error = "\"" + path + "\" has no audio channels";
        return false;
    }
    out.channels = info.channels;
    out.sampleRate = info.samplerate;
    out.frames = size_t(info.frames);
    out.samples.assign(out.frames * size_t(out.channels), 0.f);
    sf_count_t got = sf_readf_float(file, out.samples.data(), info.frames);
    sf_close(file);
    if (got < info.frames) {
        out.frames = size_t(got < 0 ? 0 : got);
        out.samples.resize(out.frames * size_t(out.channels));
    }
    return true;
}

WavWriter::~WavWriter() {
    close();
}

bool WavWriter::open(const std::string& path, int channels, int sampleRate, std::string& error) {
    close();
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    if (!sf_format_check(&info)) {
        error = "cannot write a WAV file of " + std::to_string(channels) + " channels at " +
                std::to_string(sampleRate) + " Hz";
        return false;
    }
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file_) {
        error = "cannot write \"" + path + "\": " + sf_strerror(nullptr);
        return false;
    }
    // The peak chunk carries the time of writing: without it, two runs that compute the same
    // samples write the same bytes.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    channels_ = channels;
    return true;
}

bool WavWriter::write(const float* interleaved, size_t frames) {
    if (!file_) return false;
    return sf_writef_float(file_, interleaved, sf_count_t(frames)) == sf_count_t(frames);
}

void WavWriter::close() {
    if (file_) {
        sf_close(file_);
        file_ = nullptr;
    }
    channels_ = 0;
}

}  // namespace zazivi::runner
