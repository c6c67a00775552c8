#pragma once
#include <cstdint>
#include <string>

#include <zazivi/simd.hpp>

namespace rack::engine {

struct Module;

/** This host carries at most four channels on a cable. */
static constexpr int PORT_MAX_CHANNELS = 4;

/** A jack. 0 channels means nothing is patched; a patched port has 1..4 channels. */
struct alignas(16) Port {
    float voltages[PORT_MAX_CHANNELS] = {};
    uint8_t channels = 0;

    enum Type { INPUT, OUTPUT };

    /** Voltage of channel c; a channel at or above the count reads 0 V. */
    float getVoltage(int c = 0) const { return (c >= 0 && c < channels) ? voltages[c] : 0.f; }
    void setVoltage(float voltage, int c = 0) {
        if (c >= 0 && c < PORT_MAX_CHANNELS) voltages[c] = voltage;
    }
    /** A mono signal serves every channel of a polyphonic reader. */
    float getPolyVoltage(int c) const { return isMonophonic() ? getVoltage(0) : getVoltage(c); }
    float getNormalVoltage(float normalVoltage, int c = 0) const {
        return isConnected() ? getVoltage(c) : normalVoltage;
    }
    float getNormalPolyVoltage(float normalVoltage, int c) const {
        return isConnected() ? getPolyVoltage(c) : normalVoltage;
    }
    float getVoltageSum() const {
        float sum = 0.f;
        for (int c = 0; c < channels; c++) sum += voltages[c];
        return sum;
    }
    float getVoltageRMS() const;
    float* getVoltages(int firstChannel = 0) { return &voltages[firstChannel]; }
    void readVoltages(float* out) const {
        for (int c = 0; c < channels; c++) out[c] = voltages[c];
    }
    void writeVoltages(const float* in) {
        for (int c = 0; c < channels; c++) voltages[c] = in[c];
    }
    void clearVoltages() {
        for (float& v : voltages) v = 0.f;
    }
    /** All four lanes at once; lanes at or above the channel count read 0 V. */
    __m128 getVoltageSimd4() const {
        alignas(16) float v[4];
        for (int c = 0; c < 4; c++) v[c] = getVoltage(c);
        return _mm_load_ps(v);
    }
    void setVoltageSimd4(__m128 v) { _mm_store_ps(voltages, v); }

    int getChannels() const { return channels; }
    /** An unpatched port stays unpatched; a patched one gets 1..4 channels, and the voltages of
     * channels that go away are zeroed so a later count increase does not replay stale values. */
    void setChannels(int n) {
        if (channels == 0) return;
        if (n < 1) n = 1;
        if (n > PORT_MAX_CHANNELS) n = PORT_MAX_CHANNELS;
        // Three fixed tests: a loop of variable length here compiled to a library call made by
        // nearly every module on every sample.
        static_assert(PORT_MAX_CHANNELS == 4);
        if (n <= 3) voltages[3] = 0.f;
        if (n <= 2) voltages[2] = 0.f;
        if (n <= 1) voltages[1] = 0.f;
        channels = uint8_t(n);
    }
    bool isConnected() const { return channels > 0; }
    bool isMonophonic() const { return channels == 1; }
    bool isPolyphonic() const { return channels > 1; }
};

struct Output : Port {};
struct Input : Port {};

/** Name and description of a port, as tooltips and menus show them. */
struct PortInfo {
    Module* module = nullptr;
    Port::Type type = Port::INPUT;
    int portId = -1;
    std::string name;
    std::string description;

    virtual ~PortInfo() = default;
    virtual std::string getName();
    /** "Name input" or "Name output". */
    virtual std::string getFullName();
    virtual std::string getDescription() { return description; }
};

}  // namespace rack::engine
