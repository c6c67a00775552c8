#include "WavWavetableReader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

namespace {

constexpr uint32_t kMaxSamples = 2097152;

uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
int32_t s32(const uint8_t* p) {
    return static_cast<int32_t>(u32(p));
}

bool isPowerOfTwoFrame(int64_t s) {
    return s >= 2 && s <= 4096 && (s & (s - 1)) == 0;
}

WavWavetableReader::Result refuse(std::string message) {
    WavWavetableReader::Result r;
    r.error = std::move(message);
    return r;
}

}  // namespace

WavWavetableReader::Result WavWavetableReader::read(const std::string& path, int& untaggedFrameSize) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse("Unable to open file '" + path + "'!");
    // A file too large for memory is refused like any other unreadable one; no exception may leave
    // the engine (this runs on the module's background task).
    try {
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return parse(path, file, untaggedFrameSize);
    } catch (const std::bad_alloc&) {
        return refuse("'" + path + "' is too large to be read as a wavetable.");
    }
}

WavWavetableReader::Result WavWavetableReader::parse(const std::string& path,
                                                     const std::vector<uint8_t>& file,
                                                     int& untaggedFrameSize) {
    if (file.size() < 12) return refuse("'" + path + "' does not contain a valid RIFF header chunk!");
    if (std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return refuse("'" + path + "' is not a standard RIFF/WAVE file. Header is: " +
                      std::string(reinterpret_cast<const char*>(file.data()), 4) + " " +
                      std::string(reinterpret_cast<const char*>(file.data()) + 8, 4) + ".");

    int formatTag = 0, channels = 0, bits = 0;
    bool haveFmt = false;
    const uint8_t* data = nullptr;
    uint32_t dataBytes = 0;
    uint64_t sampleCount = 0;
    bool toolFrameSize = false;
    bool haveSmpl = false;
    int64_t samplerFrameSize = 2048;
    bool cueMarked = false;
    int64_t cueFrameSize = -1;
    bool haveBrve = false;
    int64_t brveFrameSize = 0;
    bool haveBrvo = false;
    int64_t brvoFrameSize = 0;

    auto damaged = [&](const char* id) {
        return refuse("'" + path + "' has a damaged '" + std::string(id) + "' chunk and cannot be read.");
    };

    size_t pos = 12;
    while (pos + 8 <= file.size()) {
        const uint8_t* header = file.data() + pos;
        char id[5] = {0};
        std::memcpy(id, header, 4);
        uint64_t size = u32(header + 4);
        if (size & 1) ++size;
        pos += 8;
        // A chunk announcing more bytes than the file holds is a truncated or corrupt file; nothing
        // in it can be trusted (the size used to be believed and allocated as given).
        if (size > file.size() - pos) {
            // The pad byte of the last chunk may be missing; anything else is refused.
            if (size - 1 != file.size() - pos)
                return refuse("'" + path + "' is truncated: chunk '" + id + "' is incomplete.");
        }
        const uint8_t* body = file.data() + pos;
        const uint64_t available = std::min<uint64_t>(size, file.size() - pos);
        pos += available;

        if (!std::memcmp(id, "fmt ", 4)) {
            if (available < 16) return damaged(id);
            formatTag = u16(body);
            channels = u16(body + 2);
            bits = u16(body + 14);
            haveFmt = true;
            if (!((formatTag == 1 && bits == 16) || (formatTag == 3 && bits == 32))) {
                std::string kind = formatTag == 1   ? "PCM"
                                   : formatTag == 3 ? "float"
                                                    : "Unknown (" + std::to_string(formatTag) + ")";
                return refuse(
                    "Currently, Brevo QZ only supports 16-bit PCM or 32-bit float mono WAV files. You have "
                    "provided a " +
                    std::to_string(bits) + "-bit " + kind + " " + std::to_string(channels) +
                    "-channel file.");
            }
            if (channels < 1) return damaged(id);
        } else if (!std::memcmp(id, "data", 4)) {
            data = body;
            dataBytes = static_cast<uint32_t>(available);
            sampleCount = (bits && channels) ? static_cast<uint64_t>(available) * 8 / bits / channels : 0;
        } else if (!std::memcmp(id, "clm ", 4)) {
            if (available < 7) return damaged(id);
            if (!std::memcmp(body + 3, "2048", 4)) toolFrameSize = true;
        } else if (!std::memcmp(id, "uhWT", 4)) {
            toolFrameSize = true;
        } else if (!std::memcmp(id, "smpl", 4)) {
            if (available < 36) return damaged(id);
            haveSmpl = true;
            uint32_t loops = u32(body + 28);
            samplerFrameSize = 2048;
            if (loops > 0) {
                if (available < 52) return damaged(id);
                int64_t length =
                    static_cast<int64_t>(u32(body + 48)) + 1 - static_cast<int64_t>(u32(body + 44));
                if (length != 0) samplerFrameSize = length;
            }
        } else if (!std::memcmp(id, "cue ", 4)) {
            if (available < 4) return damaged(id);
            uint64_t points = u32(body);
            // The point count used to be trusted; the records must be inside the chunk.
            if (4 + 24 * points > available) return damaged(id);
            if (points < 2) {
                cueMarked = true;
                cueFrameSize = -1;
            } else {
                auto offset = [&](uint64_t k) { return static_cast<int64_t>(u32(body + 4 + 24 * k + 20)); };
                uint64_t k = 1;
                int64_t d = offset(1) - offset(0);
                if (d == -1 && points > 2) {
                    d = offset(2) - offset(1);
                    k = 2;
                }
                bool even = true;
                for (uint64_t j = k + 1; j < points; ++j)
                    if (offset(j) - offset(j - 1) != d) even = false;
                if (even) {
                    cueMarked = true;
                    cueFrameSize = d;
                }
            }
        } else if (!std::memcmp(id, "brve", 4)) {
            if (available < 8) return damaged(id);
            haveBrve = true;
            brveFrameSize = s32(body + 4);
        } else if (!std::memcmp(id, "brvo", 4)) {
            if (available < 8) return damaged(id);
            haveBrvo = true;
            brvoFrameSize = s32(body + 4);
        }
    }

    // Frame size: tool metadata, then cue / "brve" / sampler loop, then the one-shot choice.
    int64_t frameSize = -1;
    bool explicitSize = false;
    bool fullRange = false;
    if (toolFrameSize) {
        frameSize = 2048;
        explicitSize = true;
    } else {
        if (cueMarked)
            frameSize = cueFrameSize;
        else if (haveBrve)
            frameSize = brveFrameSize;
        else if (haveSmpl)
            frameSize = samplerFrameSize;
        explicitSize = (cueMarked || haveBrve || haveSmpl) && frameSize != -1;
        if (!explicitSize && untaggedFrameSize > 0) {
            frameSize = untaggedFrameSize;
            untaggedFrameSize = -1;
            explicitSize = true;
            fullRange = true;
        }
    }

    const bool int16Data = formatTag == 1 && bits == 16;
    const bool floatData = formatTag == 3 && bits == 32;
    Result r;
    int64_t frames = 0;
    uint16_t flags = 0;
    if (explicitSize) {
        if (frameSize == 0)
            return refuse(
                "Brevo QZ cannot understand this particular .wav file. Please consult the Brevo QZ Wiki for "
                "information on .wav file metadata.");
        frames = frameSize > 0 ? static_cast<int64_t>(sampleCount / static_cast<uint64_t>(frameSize)) : 0;
        if (!isPowerOfTwoFrame(frameSize) || frames < 1)
            return refuse(
                "Currently, Brevo QZ only supports wavetables with at least a single frame, with up to 4096 "
                "samples "
                "per frame in power-of-two increments. You have provided a wavetable with " +
                std::to_string(frames) + (frames == 1 ? " frame" : " frames") + " of " +
                std::to_string(frameSize) + " samples. '" + path + "'");
        frames = std::min<int64_t>(std::min<uint64_t>(sampleCount, kMaxSamples) / frameSize, 512);
        if (int16Data) flags = fullRange ? (wtf_int16 | wtf_int16_is_16) : wtf_int16;
    } else {
        const uint64_t count = std::min<uint64_t>(sampleCount, kMaxSamples);
        frameSize = haveBrvo ? brvoFrameSize : 1024;
        // A starting size from "brvo" must itself be a usable frame size (it used to be taken as is,
        // zero included).
        if (haveBrvo && !isPowerOfTwoFrame(frameSize))
            return refuse("'" + path + "' asks for a frame size of " + std::to_string(frameSize) +
                          " samples; the frame size must be a power of two from 2 to 4096.");
        while (frameSize > 8 && static_cast<uint64_t>(4 * frameSize) > count) frameSize /= 2;
        frames = static_cast<int64_t>(count / static_cast<uint64_t>(frameSize));
        flags = int16Data ? (wtf_is_sample | wtf_int16) : wtf_is_sample;
        if (data && haveFmt && frames < 1)
            return refuse("'" + path + "' holds too few samples (" + std::to_string(sampleCount) +
                          ") to make a single frame.");
    }

    if (!int16Data && !floatData)
        return refuse(
            "Currently, Brevo QZ only supports 16-bit PCM or 32-bit floating point WAV files.  You provided "
            "a " +
            std::to_string(bits) + "-bit" + std::to_string(formatTag) + " file.");
    if (!data) {
        r.noData = true;
        return r;
    }

    const size_t bytesPerSample = static_cast<size_t>(bits / 8);
    const size_t used = static_cast<size_t>(frames) * static_cast<size_t>(frameSize);
    r.samples.resize(used * bytesPerSample);
    for (size_t i = 0; i < used; ++i) {
        size_t from = i * static_cast<size_t>(channels) * bytesPerSample;
        if (from + bytesPerSample > dataBytes) break;
        std::memcpy(r.samples.data() + i * bytesPerSample, data + from, bytesPerSample);
    }
    std::memset(r.header.tag, 0, 4);
    r.header.n_samples = static_cast<int32_t>(frameSize);
    r.header.n_tables = static_cast<int16_t>(std::min<int64_t>(frames, 32767));
    r.header.flags = flags;
    r.ok = true;
    return r;
}
