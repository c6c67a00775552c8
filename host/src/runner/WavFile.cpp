#include "WavFile.hpp"

#include <sndfile.h>

#include "FileError.hpp"

#include <cerrno>

namespace zazivi::runner {

namespace {

// Why a file could not be opened, in plain words: the system's reason when the system refused it
// (`systemError` is errno right after the failure), else what the sound file library found.
std::string openFailure(const std::string& path, bool writing, int systemError) {
    if (sf_error(nullptr) != SF_ERR_SYSTEM) {
        std::string reason = sf_strerror(nullptr);
        while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
        return "not a WAV file (" + reason + ")";
    }
    return plainFileError(path, writing, systemError);
}

}  // namespace

bool readWav(const std::string& path, WavData& out, std::string& error) {
    SF_INFO info{};
    errno = 0;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = "cannot read \"" + path + "\": " + openFailure(path, false, errno);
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
    errno = 0;
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file_) {
        error = "cannot write \"" + path + "\": " + openFailure(path, true, errno);
        return false;
    }
    // The peak chunk carries the time of writing: without it, two runs that compute the same
    // samples write the same bytes.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    channels_ = channels;
    headerWritten_ = std::chrono::steady_clock::now();
    return true;
}

bool WavWriter::write(const float* interleaved, size_t frames) {
    if (!file_) return false;
    if (sf_writef_float(file_, interleaved, sf_count_t(frames)) != sf_count_t(frames)) return false;
    // The samples are with the system already (the library keeps no buffer of its own), so the
    // header never counts more than the file holds.
    const auto now = std::chrono::steady_clock::now();
    if (now - headerWritten_ >= headerInterval_) {
        sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
        headerWritten_ = now;
    }
    return true;
}

void WavWriter::close() {
    if (file_) {
        sf_close(file_);
        file_ = nullptr;
    }
    channels_ = 0;
}

}  // namespace zazivi::runner
