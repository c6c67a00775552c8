#include "recorders/TakeFile.hpp"

#include "common/FileReplace.hpp"
#include "common/Finite.hpp"
#include "common/PresetFolder.hpp"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace recorders {

using copperlad::clampVolts;
using copperlad::finiteOr0;

namespace {

void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

/** Closes the file on every path out of the reader. */
struct FileCloser {
    FILE* file;
    ~FileCloser() {
        if (file) std::fclose(file);
    }
};

bool seekTo(FILE* file, uint64_t offset) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

/** Decoded first-channel frames of the data chunk, read in pieces of about 64 KB. */
class FrameSource {
  public:
    FrameSource(FILE* file, uint64_t offset, uint64_t frames, int format, int bits, int channels)
        : file_(file),
          offset_(offset),
          frames_(frames),
          format_(format),
          bits_(bits),
          frameBytes_(static_cast<uint64_t>(channels) * bits / 8) {
        chunkFrames_ = std::max<uint64_t>(1, 65536 / frameBytes_);
        buffer_.resize(chunkFrames_ * frameBytes_);
    }

    /** Volts / 10 of frame k; 0 for a frame beyond the data, one that cannot be read, or a
     * non-finite value. */
    double at(uint64_t k) {
        if (k >= frames_) return 0.0;
        if (k < first_ || k >= first_ + count_) load(k);
        if (k < first_ || k >= first_ + count_) return 0.0;
        const uint8_t* p = buffer_.data() + (k - first_) * frameBytes_;
        double v = decode(p);
        return finiteOr0(v);
    }

  private:
    void load(uint64_t k) {
        first_ = k;
        count_ = 0;
        if (!seekTo(file_, offset_ + k * frameBytes_)) return;
        uint64_t want = std::min(chunkFrames_, frames_ - k);
        size_t got = std::fread(buffer_.data(), 1, want * frameBytes_, file_);
        count_ = got / frameBytes_;
    }

    double decode(const uint8_t* p) const {
        if (format_ == 3) {
            if (bits_ == 32) {
                float f;
                std::memcpy(&f, p, 4);
                return f;
            }
            double d;
            std::memcpy(&d, p, 8);
            return d;
        }
        switch (bits_) {
            case 8:
                return (static_cast<int>(p[0]) - 128) / 128.0;
            case 16:
                return static_cast<int16_t>(get16(p)) / 32768.0;
            case 24: {
                int32_t v = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
                if (v & 0x800000) v -= 0x1000000;
                return v / 8388608.0;
            }
            default:
                return static_cast<int32_t>(get32(p)) / 2147483648.0;
        }
    }

    FILE* file_;
    uint64_t offset_;
    uint64_t frames_;
    int format_;
    int bits_;
    uint64_t frameBytes_;
    uint64_t chunkFrames_ = 1;
    std::vector<uint8_t> buffer_;
    uint64_t first_ = 0;
    uint64_t count_ = 0;
};

std::string stemOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0) name.resize(dot);
    if (name.size() > TakeName::kLength) name.resize(TakeName::kLength);
    return name;
}

}  // namespace

std::string fmtDouble(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text = buffer;
    std::replace(text.begin(), text.end(), ',', '.');
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

std::string takeMetaJson(const Take& take) {
    std::string text = "{\"version\":1,";
    if (take.mode == TAKE_FREE)
        text += "\"mode\":\"free\",\"seconds\":" + fmtDouble(take.seconds);
    else
        text += "\"mode\":\"sync\",\"bars\":" + fmtDouble(take.bars);
    return text + ",\"bpm\":" + fmtDouble(take.bpm) + "}";
}

std::optional<size_t> findValue(const std::string& text, const std::string& key) {
    size_t at = text.find("\"" + key + "\"");
    if (at == std::string::npos) return std::nullopt;
    size_t i = at + key.size() + 2;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    ++i;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) return std::nullopt;
    return i;
}

bool findNumber(const std::string& text, const std::string& key, double& out) {
    auto at = findValue(text, key);
    if (!at) return false;
    const lconv* locale = std::localeconv();
    std::string point =
        locale && locale->decimal_point && *locale->decimal_point ? locale->decimal_point : ".";
    std::string collected;
    int taken = 0;
    for (size_t i = *at; i < text.size() && taken < 64; ++i, ++taken) {
        char c = text[i];
        if (c == '.')
            collected += point;
        else if (c == '+' || c == '-' || c == 'e' || c == 'E' || (c >= '0' && c <= '9'))
            collected += c;
        else
            break;
    }
    if (taken == 0) return false;
    char* end = nullptr;
    double v = std::strtod(collected.c_str(), &end);
    if (end == collected.c_str() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parseTakeMeta(const std::string& text, Take& take) {
    double version = 0.0, bpm = 0.0;
    if (!findNumber(text, "version", version) || !(version >= 1.0)) return false;
    auto modeAt = findValue(text, "mode");
    if (!modeAt || text[*modeAt] != '"') return false;
    size_t close = text.find('"', *modeAt + 1);
    if (close == std::string::npos) return false;
    std::string mode = text.substr(*modeAt + 1, close - *modeAt - 1);
    if (!findNumber(text, "bpm", bpm) || !(bpm > 0.0)) return false;
    bpm = std::clamp(bpm, 1.0, 1000.0);
    if (mode == "sync") {
        double bars = 0.0;
        if (!findNumber(text, "bars", bars) || !(bars > 0.0)) return false;
        double matched = 1.0;
        for (double m : kLengthBars)
            if (std::fabs(bars - m) <= 1e-9) matched = m;
        take.mode = TAKE_SYNC;
        take.bpm = bpm;
        take.bars = matched;
        take.seconds = matched * 240.0 / bpm;
        return true;
    }
    if (mode == "free") {
        double seconds = 0.0;
        if (!findNumber(text, "seconds", seconds) || !(seconds > 0.0)) return false;
        take.mode = TAKE_FREE;
        take.seconds = std::clamp(seconds, 0.001, 3840.0);
        take.bpm = bpm;
        return true;
    }
    return false;
}

std::string takeWavBytes(const Take& take) {
    const int32_t n = std::clamp(take.length, 0, kTakeCapacity);
    const std::string meta = takeMetaJson(take);
    const uint32_t m = static_cast<uint32_t>(meta.size());
    const uint32_t padded = m + (m & 1u);
    const double s = take.seconds > 0.0 ? take.seconds : n * 0.001;
    double r = s > 0.0 ? std::round(n / s) : 0.0;
    const uint32_t rate = r >= 1.0 && std::isfinite(r) ? static_cast<uint32_t>(std::min(r, 4.0e9)) : 1u;

    std::string out;
    out.reserve(52 + padded + 4 * static_cast<size_t>(n));
    out += "RIFF";
    put32(out, 0);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 3);
    put16(out, 1);
    put32(out, rate);
    put32(out, rate * 4);
    put16(out, 4);
    put16(out, 32);
    out += "qulw";
    put32(out, m);
    out += meta;
    if (m & 1u) out.push_back('\0');
    out += "data";
    put32(out, 4u * static_cast<uint32_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        float v = take.samples[k];
        float f = !std::isfinite(v) ? 0.f : (v >= 10.f ? 1.f : (v <= -10.f ? -1.f : v * 0.1f));
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put32(out, bits);
    }
    const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xFF);
    return out;
}

bool writeTakeWav(const std::string& path, const Take& take) {
    // Through a temporary file and a rename: a take file is never left cut short, and the file
    // it replaces stays whole when writing fails.
    return copperlad::writeFileReplacing(path, takeWavBytes(take));
}

namespace {

/** What the chunks of a wave file say about its samples. */
struct WavLayout {
    bool haveFmt = false, haveData = false;
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    uint64_t dataOffset = 0, dataSize = 0;
    std::string meta;
};

/** The file's size once its RIFF/WAVE header is checked; TAKE_READ_OK or why not. */
int32_t checkHeader(FILE* file, uint64_t& size) {
    if (fseeko(file, 0, SEEK_END) != 0) return TAKE_NOT_A_WAV;
    const off_t end = ftello(file);
    if (end < 12) return TAKE_NOT_A_WAV;
    size = static_cast<uint64_t>(end);
    uint8_t header[12];
    if (!seekTo(file, 0) || std::fread(header, 1, 12, file) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return TAKE_NOT_A_WAV;
    return size < 20 ? TAKE_EMPTY : TAKE_READ_OK;
}

/** Walks the chunks; a chunk declared longer than the file ends the walk, cut to what is there. */
WavLayout readChunks(FILE* file, uint64_t size) {
    WavLayout w;
    uint64_t at = 12;
    while (at + 8 <= size) {
        uint8_t chunk[8];
        if (!seekTo(file, at) || std::fread(chunk, 1, 8, file) != 8) break;
        const uint64_t declared = get32(chunk + 4);
        const uint64_t start = at + 8;
        const uint64_t left = size > start ? size - start : 0;
        const uint64_t cut = std::min(declared, left);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && cut >= 16) {
            uint8_t fmt[26];
            size_t want = static_cast<size_t>(std::min<uint64_t>(cut, 26));
            if (!seekTo(file, start) || std::fread(fmt, 1, want, file) != want) break;
            w.haveFmt = true;
            w.format = get16(fmt);
            w.channels = get16(fmt + 2);
            w.rate = get32(fmt + 4);
            w.bits = get16(fmt + 14);
            if (w.format == 0xFFFE && cut >= 26) w.format = get16(fmt + 24);
        } else if (std::memcmp(chunk, "qulw", 4) == 0 && cut <= 4096) {
            std::string text(static_cast<size_t>(cut), '\0');
            if (!seekTo(file, start) || std::fread(text.data(), 1, text.size(), file) != text.size())
                text.clear();
            w.meta = text;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !w.haveData) {
            w.haveData = true;
            w.dataOffset = start;
            w.dataSize = cut;
        }
        if (declared > left) break;
        at = start + declared + (declared & 1u);
    }
    return w;
}

/** The number of frames of a layout this reader takes; TAKE_READ_OK or why not. */
int32_t checkLayout(const WavLayout& w, uint64_t& frames) {
    if (!w.haveFmt) return w.haveData ? TAKE_UNSUPPORTED : TAKE_EMPTY;
    if ((w.format == 1 || w.format == 3) && !(w.haveData && w.dataSize > 0)) return TAKE_EMPTY;
    const bool pcmOk = w.format == 1 && (w.bits == 8 || w.bits == 16 || w.bits == 24 || w.bits == 32);
    const bool floatOk = w.format == 3 && (w.bits == 32 || w.bits == 64);
    if (!pcmOk && !floatOk) return TAKE_UNSUPPORTED;
    if (w.channels < 1 || w.channels > 64 || w.rate == 0) return TAKE_UNSUPPORTED;
    const uint64_t frameBytes = static_cast<uint64_t>(w.channels) * w.bits / 8;
    frames = w.dataSize / frameBytes;
    return frames == 0 ? TAKE_EMPTY : TAKE_READ_OK;
}

/** A file this module wrote: one sample per millisecond as it was, up to the capacity. */
int32_t readOwnTake(FrameSource& source, uint64_t frames, Take& take, TakeReadResult& result) {
    const auto n = static_cast<int32_t>(std::min<uint64_t>(frames, kTakeCapacity));
    result.truncated = frames > static_cast<uint64_t>(kTakeCapacity);
    for (int32_t i = 0; i < n; ++i)
        take.samples[i] = static_cast<float>(clampVolts(std::clamp(source.at(i), -1.0, 1.0) * 10.0));
    return n;
}

/** Any other file, imported as a free take at 1000 samples per second: interpolated from a lower
 * rate, averaged from a higher one. */
int32_t importTake(FrameSource& source, uint64_t frames, uint32_t rate, Take& take, TakeReadResult& result) {
    const double perMs = rate * 0.001;
    double lengthMs = std::floor(static_cast<double>(frames) / perMs);
    if (lengthMs < 1.0) lengthMs = 1.0;
    result.truncated = lengthMs > kTakeCapacity;
    const auto n = static_cast<int32_t>(std::min<double>(lengthMs, kTakeCapacity));
    const uint64_t F = frames;
    for (int32_t i = 0; i < n; ++i) {
        double v;
        if (rate == 1000) {
            v = source.at(static_cast<uint64_t>(i));
        } else if (rate < 1000) {
            double q = static_cast<double>(i) * rate / 1000.0;
            uint64_t f0 = std::min<uint64_t>(static_cast<uint64_t>(std::floor(q)), F - 1);
            uint64_t f1 = std::min<uint64_t>(f0 + 1, F - 1);
            double u = q - std::floor(q);
            double a = source.at(f0), b = source.at(f1);
            v = a + (b - a) * u;
        } else {
            uint64_t a = static_cast<uint64_t>(std::floor(static_cast<double>(i) * rate / 1000.0));
            uint64_t b = static_cast<uint64_t>(std::floor(static_cast<double>(i + 1) * rate / 1000.0));
            b = std::min(std::max(b, a + 1), F);
            a = std::min(a, b - 1);
            double sum = 0.0;
            for (uint64_t k = a; k < b; ++k) sum += source.at(k);
            v = sum / static_cast<double>(b - a);
        }
        take.samples[i] = static_cast<float>(clampVolts(v * 10.0));
    }
    take.mode = TAKE_FREE;
    take.seconds = result.truncated ? 180.0 : static_cast<double>(F) / rate;
    take.bpm = 120.0;
    return n;
}

}  // namespace

TakeReadResult readTakeWav(const std::string& path, Take& take) {
    TakeReadResult result;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {TAKE_CANT_OPEN, false};
    FileCloser closer{file};

    uint64_t size = 0;
    if (const int32_t code = checkHeader(file, size); code != TAKE_READ_OK) return {code, false};
    const WavLayout w = readChunks(file, size);
    uint64_t frames = 0;
    if (const int32_t code = checkLayout(w, frames); code != TAKE_READ_OK) return {code, false};

    take.clearMeta();
    FrameSource source(file, w.dataOffset, frames, w.format, w.bits, w.channels);
    const int32_t n = parseTakeMeta(w.meta, take) ? readOwnTake(source, frames, take, result)
                                                  : importTake(source, frames, w.rate, take, result);
    take.length = n;
    take.modified = false;
    take.name.set(stemOf(path));
    return result;
}

std::vector<uint8_t> packSamples16(const Take& take) {
    const int32_t n = std::clamp(take.length, 0, kTakeCapacity);
    std::vector<uint8_t> bytes(2 * static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        double v = take.samples[k];
        int32_t s;
        if (!std::isfinite(v))
            s = 0;
        else if (v <= -10.0)
            s = -32767;
        else if (v >= 10.0)
            s = 32767;
        else
            s = std::clamp(static_cast<int32_t>(std::round(v * 3276.7)), -32767, 32767);
        auto u = static_cast<uint16_t>(static_cast<int16_t>(s));
        bytes[2 * k] = static_cast<uint8_t>(u & 0xFF);
        bytes[2 * k + 1] = static_cast<uint8_t>(u >> 8);
    }
    return bytes;
}

bool unpackSamples16(const uint8_t* bytes, size_t count, Take& take) {
    if (count % 2 != 0 || count > 2 * static_cast<size_t>(kTakeCapacity) || (!bytes && count != 0))
        return false;
    const size_t n = count / 2;
    for (size_t k = 0; k < n; ++k) {
        int16_t s = static_cast<int16_t>(get16(bytes + 2 * k));
        take.samples[k] = s <= -32767 ? -10.f : static_cast<float>(s * 10.0 / 32767.0);
    }
    take.length = static_cast<int32_t>(n);
    take.generation = newTakeVersion();
    return true;
}

bool endsWithWav(const std::string& name) {
    return name.size() >= 4 && shapes::lowerCase(name.substr(name.size() - 4)) == ".wav";
}

std::vector<std::string> sortedWavNames(std::vector<std::string> names) {
    std::erase_if(names, [](const std::string& n) { return !endsWithWav(n); });
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string la = shapes::lowerCase(a), lb = shapes::lowerCase(b);
        if (la != lb) return la < lb;
        return a < b;
    });
    return names;
}

int stepName(const std::vector<std::string>& names, const std::string& current, int direction) {
    if (names.empty()) return -1;
    const int size = static_cast<int>(names.size());
    auto it = std::find(names.begin(), names.end(), current);
    if (it == names.end()) return direction < 0 ? size - 1 : 0;
    int index = static_cast<int>(it - names.begin());
    long next = (static_cast<long>(index) + direction) % size;
    if (next < 0) next += size;
    return static_cast<int>(next);
}

std::string nextTakeName(const std::vector<std::string>& names) {
    long largest = 0;
    for (const std::string& name : names) {
        std::string lower = shapes::lowerCase(name);
        if (lower.size() < 13 || lower.rfind("quillow-", 0) != 0 || !endsWithWav(lower)) continue;
        std::string digits = lower.substr(8, lower.size() - 12);
        if (digits.empty() || digits.size() > 6) continue;
        if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        largest = std::max(largest, std::stol(digits));
    }
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "QUILLOW-%03ld.wav", largest + 1);
    return buffer;
}

}  // namespace recorders
