#pragma once
#include <atomic>
#include <cmath>
#include <string>

namespace rack::engine {

struct Module;

/** Written by process, read by the panel that draws it: relaxed atomic accesses, as for Param. */
struct Light {
    float value = 0.f;

    void setBrightness(float brightness) {
        std::atomic_ref<float>(value).store(brightness, std::memory_order_relaxed);
    }
    float getBrightness() const {
        return std::atomic_ref<float>(const_cast<float&>(value)).load(std::memory_order_relaxed);
    }
    /** Moves toward the brightness with time constant 1/lambda; rising is immediate. */
    void setBrightnessSmooth(float brightness, float deltaTime, float lambda = 30.f) {
        const float now = getBrightness();
        if (brightness < now) {
            setBrightness(now + (brightness - now) * lambda * deltaTime);
        } else {
            setBrightness(brightness);
        }
    }
    void setSmoothBrightness(float brightness, float deltaTime) {
        setBrightnessSmooth(brightness, deltaTime);
    }
};

struct LightInfo {
    Module* module = nullptr;
    int lightId = -1;
    std::string name;
    std::string description;

    virtual ~LightInfo() = default;
    virtual std::string getName() { return name; }
    virtual std::string getDescription() { return description; }
};

}  // namespace rack::engine
