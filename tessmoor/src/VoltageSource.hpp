#pragma once
// Anything that has a voltage behind one interface, so that a module can normal an unpatched input
// to another source without special cases in its processing code.
#include <rack.hpp>

#include <cstdint>

struct VoltageSource {
    virtual float getVoltage() = 0;
    virtual bool isConnected() { return true; }
    virtual ~VoltageSource() = default;
};

/** A parameter of the owning module, its value unscaled. */
struct VCVParam final : VoltageSource {
    explicit VCVParam(rack::engine::Param& param) : param(param) {}
    float getVoltage() override { return param.getValue(); }

    rack::engine::Param& param;
};

/** An input port of the owning module, read on its first channel. */
struct VCVInput final : VoltageSource {
    explicit VCVInput(rack::engine::Input& input) : input(input) {}
    float getVoltage() override { return input.getVoltage(0); }
    bool isConnected() override { return input.getChannels() > 0; }

    rack::engine::Input& input;
};

/** The primary source while it is connected, the fallback otherwise; decided again on every read,
 *  so patching or unpatching a cable switches over in the same sample. */
struct NormalledInput final : VoltageSource {
    NormalledInput(VoltageSource& primary, VoltageSource& fallback) : primary(primary), fallback(fallback) {}
    float getVoltage() override {
        return primary.isConnected() ? primary.getVoltage() : fallback.getVoltage();
    }

    VoltageSource& primary;
    VoltageSource& fallback;
};

/** A gate that is high (10 V) once its owner's count has reached the target. The owner does the
 *  counting; this only turns the count into a voltage. */
struct CountTo final : VoltageSource {
    explicit CountTo(int32_t target) : target(target) {}
    float getVoltage() override { return count >= target ? 10.f : 0.f; }

    int32_t count = 0;
    int32_t target;
};

struct ZeroVoltage final : VoltageSource {
    float getVoltage() override { return 0.f; }
    bool isConnected() override { return false; }
};

struct ConstantVoltage final : VoltageSource {
    explicit ConstantVoltage(float voltage) : voltage(voltage) {}
    float getVoltage() override { return voltage; }
    bool isConnected() override { return false; }

    float voltage;
};
