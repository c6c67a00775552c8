#include "WavWavetableReader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <variant>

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

// What the chunks of one file say; later chunks of the same kind overwrite earlier ones.
struct WavMetadata {
    int formatTag = 0, channels = 0, bits = 0;
    bool haveFmt = false;
    const uint8_t* data = nullptr;
    uint32_t dataBytes = 0;
    uint64_t sampleCount = 0;  // counted with the format known when the data chunk was read
    bool toolFrameSize = false;
    bool haveSmpl = false;
    int64_t samplerFrameSize = 2048;
    bool cueMarked = false;
    int64_t cueFrameSize = -1;
    bool haveBrve = false;
    int64_t brveFrameSize = 0;
    bool haveBrvo = false;
    int64_t brvoFrameSize = 0;

    bool int16Data() const { return formatTag == 1 && bits == 16; }
    bool floatData() const { return formatTag == 3 && bits == 32; }
};

// How the samples split into frames, before the sample count is checked against it.
struct FrameChoice {
    int64_t frameSize = -1;
    bool explicitSize = false;  // the file (or the one-shot choice) names the size
    bool fullRange = false;     // 16-bit samples span the whole range (one-shot choice)
};

struct FrameLayout {
    int64_t frameSize = 0;
    int64_t frames = 0;
    uint16_t flags = 0;
};

// Each chunk reader is given the chunk's body and the bytes of it inside the file, and answers
// false when the chunk is too short for its fields or its counts point past its end.
using ChunkReader = bool (*)(const uint8_t* body, uint64_t available, WavMetadata& m);

std::string unsupportedFormat(const WavMetadata& m) {
    std::string kind = m.formatTag == 1   ? "PCM"
                       : m.formatTag == 3 ? "float"
                                          : "Unknown (" + std::to_string(m.formatTag) + ")";
    return "Currently, Brevo QZ only supports 16-bit PCM or 32-bit float mono WAV files. You have "
           "provided a " +
           std::to_string(m.bits) + "-bit " + kind + " " + std::to_string(m.channels) + "-channel file.";
}

bool readFmt(const uint8_t* body, uint64_t available, WavMetadata& m) {
    if (available < 16) return false;
    m.formatTag = u16(body);
    m.channels = u16(body + 2);
    m.bits = u16(body + 14);
    m.haveFmt = true;
    return true;
}

bool readData(const uint8_t* body, uint64_t available, WavMetadata& m) {
    m.data = body;
    m.dataBytes = static_cast<uint32_t>(available);
    m.sampleCount = (m.bits && m.channels) ? available * 8 / m.bits / m.channels : 0;
    return true;
}

bool readClm(const uint8_t* body, uint64_t available, WavMetadata& m) {
    if (available < 7) return false;
    if (!std::memcmp(body + 3, "2048", 4)) m.toolFrameSize = true;
    return true;
}

bool readUhwt(const uint8_t*, uint64_t, WavMetadata& m) {
    m.toolFrameSize = true;
    return true;
}

bool readSmpl(const uint8_t* body, uint64_t available, WavMetadata& m) {
    if (available < 36) return false;
    m.haveSmpl = true;
    uint32_t loops = u32(body + 28);
    m.samplerFrameSize = 2048;
    if (loops > 0) {
        if (available < 52) return false;
        int64_t length = static_cast<int64_t>(u32(body + 48)) + 1 - static_cast<int64_t>(u32(body + 44));
        if (length != 0) m.samplerFrameSize = length;
    }
    return true;
}

// Cue points give the frame size when they are evenly spaced (a leading pair one sample apart is
// a marker, not a frame, and is skipped).
bool readCue(const uint8_t* body, uint64_t available, WavMetadata& m) {
    if (available < 4) return false;
    // 64-bit so that a huge point count cannot wrap the record size back inside the chunk.
    uint64_t points = u32(body);
    if (4 + 24 * points > available) return false;
    if (points < 2) {
        m.cueMarked = true;
        m.cueFrameSize = -1;
        return true;
    }
    auto offset = [&](uint64_t k) { return static_cast<int64_t>(u32(body + 4 + 24 * k + 20)); };
    uint64_t k = 1;
    int64_t d = offset(1) - offset(0);
    if (d == -1 && points > 2) {
        d = offset(2) - offset(1);
        k = 2;
    }
    for (uint64_t j = k + 1; j < points; ++j)
        if (offset(j) - offset(j - 1) != d) return true;
    m.cueMarked = true;
    m.cueFrameSize = d;
    return true;
}

bool readBrve(const uint8_t* body, uint64_t available, WavMetadata& m) {
    if (available < 8) return false;
    m.haveBrve = true;
    m.brveFrameSize = s32(body + 4);
    return true;
}

bool readBrvo(const uint8_t* body, uint64_t available, WavMetadata& m) {
    if (available < 8) return false;
    m.haveBrvo = true;
    m.brvoFrameSize = s32(body + 4);
    return true;
}

ChunkReader readerFor(const char* id) {
    static constexpr struct {
        const char* id;
        ChunkReader read;
    } kReaders[] = {{"fmt ", readFmt},  {"data", readData}, {"clm ", readClm},  {"uhWT", readUhwt},
                    {"smpl", readSmpl}, {"cue ", readCue},  {"brve", readBrve}, {"brvo", readBrvo}};
    for (const auto& r : kReaders)
        if (!std::memcmp(id, r.id, 4)) return r.read;
    return nullptr;
}

std::optional<std::string> checkRiffHeader(const std::string& path, const std::vector<uint8_t>& file) {
    if (file.size() < 12) return "'" + path + "' does not contain a valid RIFF header chunk!";
    if (std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return "'" + path + "' is not a standard RIFF/WAVE file. Header is: " +
               std::string(reinterpret_cast<const char*>(file.data()), 4) + " " +
               std::string(reinterpret_cast<const char*>(file.data()) + 8, 4) + ".";
    return std::nullopt;
}

// Walks the chunks after the RIFF header. A chunk whose body (pad byte included) the file does not
// hold in full ends the walk unread; what came before it counts. Sizes are 64-bit so the pad byte
// of a 4 GB size cannot wrap.
std::optional<std::string> readChunks(const std::string& path, const std::vector<uint8_t>& file,
                                      WavMetadata& m) {
    size_t pos = 12;
    while (pos + 8 <= file.size()) {
        const uint8_t* header = file.data() + pos;
        char id[5] = {0};
        std::memcpy(id, header, 4);
        uint64_t size = u32(header + 4);
        if (size & 1) ++size;
        pos += 8;
        if (size > file.size() - pos) break;
        const uint8_t* body = file.data() + pos;
        pos += size;

        ChunkReader read = readerFor(id);
        if (!read) continue;
        // A format of 0 channels is read as it stands: its data counts 0 samples.
        if (!read(body, size, m))
            return "'" + path + "' has a damaged '" + std::string(id) + "' chunk and cannot be read.";
        if (read == readFmt && !m.int16Data() && !m.floatData()) return unsupportedFormat(m);
    }
    return std::nullopt;
}

// Tool metadata first, then cue / "brve" / sampler loop, then the one-shot choice.
FrameChoice chooseFrameSize(const WavMetadata& m, int& untaggedFrameSize) {
    FrameChoice c;
    if (m.toolFrameSize) {
        c.frameSize = 2048;
        c.explicitSize = true;
        return c;
    }
    if (m.cueMarked)
        c.frameSize = m.cueFrameSize;
    else if (m.haveBrve)
        c.frameSize = m.brveFrameSize;
    else if (m.haveSmpl)
        c.frameSize = m.samplerFrameSize;
    c.explicitSize = (m.cueMarked || m.haveBrve || m.haveSmpl) && c.frameSize != -1;
    if (!c.explicitSize && untaggedFrameSize > 0) {
        c.frameSize = untaggedFrameSize;
        untaggedFrameSize = -1;
        c.explicitSize = true;
        c.fullRange = true;
    }
    return c;
}

std::variant<FrameLayout, std::string> explicitLayout(const std::string& path, const WavMetadata& m,
                                                      const FrameChoice& c) {
    if (c.frameSize == 0)
        return std::string(
            "Brevo QZ cannot understand this particular .wav file. Please consult the Brevo QZ Wiki for "
            "information on .wav file metadata.");
    int64_t frames =
        c.frameSize > 0 ? static_cast<int64_t>(m.sampleCount / static_cast<uint64_t>(c.frameSize)) : 0;
    if (!isPowerOfTwoFrame(c.frameSize) || frames < 1)
        return "Currently, Brevo QZ only supports wavetables with at least a single frame, with up to 4096 "
               "samples "
               "per frame in power-of-two increments. You have provided a wavetable with " +
               std::to_string(frames) + (frames == 1 ? " frame" : " frames") + " of " +
               std::to_string(c.frameSize) + " samples. '" + path + "'";
    FrameLayout l;
    l.frameSize = c.frameSize;
    l.frames = std::min<int64_t>(std::min<uint64_t>(m.sampleCount, kMaxSamples) / c.frameSize, 512);
    if (m.int16Data()) l.flags = c.fullRange ? (wtf_int16 | wtf_int16_is_16) : wtf_int16;
    return l;
}

// A file without frame metadata is a sample: split into frames of the "brvo" size (any size) or
// 1024, halved while above 8 until at least four frames fit. Fewer than 8 samples give no frame at
// all; the builder's silent frames are then the whole table.
FrameLayout sampleLayout(const WavMetadata& m) {
    const uint64_t count = std::min<uint64_t>(m.sampleCount, kMaxSamples);
    FrameLayout l;
    l.frameSize = m.haveBrvo ? m.brvoFrameSize : 1024;
    while (l.frameSize > 8 && static_cast<uint64_t>(4 * l.frameSize) > count) l.frameSize /= 2;
    // A "brvo" size below one divides nothing; the builder refuses such a frame size.
    l.frames = l.frameSize >= 1 ? static_cast<int64_t>(count / static_cast<uint64_t>(l.frameSize)) : 0;
    l.flags = m.int16Data() ? (wtf_is_sample | wtf_int16) : wtf_is_sample;
    return l;
}

// Copies the first channel of each sample the layout uses. A later fmt chunk may have changed the
// channel count after the data was counted, so every read is checked against the data chunk.
std::vector<uint8_t> firstChannel(const WavMetadata& m, const FrameLayout& l) {
    const size_t bytesPerSample = static_cast<size_t>(m.bits / 8);
    const size_t used = static_cast<size_t>(l.frames) * static_cast<size_t>(l.frameSize);
    std::vector<uint8_t> samples(used * bytesPerSample);
    for (size_t i = 0; i < used; ++i) {
        size_t from = i * static_cast<size_t>(m.channels) * bytesPerSample;
        if (from + bytesPerSample > m.dataBytes) break;
        std::memcpy(samples.data() + i * bytesPerSample, m.data + from, bytesPerSample);
    }
    return samples;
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
    if (auto error = checkRiffHeader(path, file)) return refuse(std::move(*error));
    WavMetadata m;
    if (auto error = readChunks(path, file, m)) return refuse(std::move(*error));

    const FrameChoice choice = chooseFrameSize(m, untaggedFrameSize);
    auto layout = choice.explicitSize ? explicitLayout(path, m, choice)
                                      : std::variant<FrameLayout, std::string>(sampleLayout(m));
    if (auto* error = std::get_if<std::string>(&layout)) return refuse(std::move(*error));
    const FrameLayout& l = std::get<FrameLayout>(layout);

    if (!m.int16Data() && !m.floatData())
        return refuse(
            "Currently, Brevo QZ only supports 16-bit PCM or 32-bit floating point WAV files.  You provided "
            "a " +
            std::to_string(m.bits) + "-bit" + std::to_string(m.formatTag) + " file.");
    // Without sample data there is nothing to build; the load fails so the table that plays, and its
    // name, stay as they were.
    if (!m.data)
        return refuse(
            "'" + path +
            "' holds no sample data: its data chunk is missing or cut short, so it cannot be read.");
    Result r;
    r.samples = firstChannel(m, l);
    std::memset(r.header.tag, 0, 4);
    r.header.n_samples = static_cast<int32_t>(l.frameSize);
    r.header.n_tables = static_cast<int16_t>(std::min<int64_t>(l.frames, 32767));
    r.header.flags = l.flags;
    r.ok = true;
    return r;
}
