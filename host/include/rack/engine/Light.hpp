#pragma once
#include <cmath>
#include <string>

namespace rack::engine {

struct Module;

struct Light {
    float value = 0.f;

    void setBrightness(float brightness) { value = brightness; }
    float getBrightness() const { return value; }
    /** Moves toward the brightness with time constant 1/lambda; rising is immediate. */
    void setBrightnessSmooth(float brightness, float deltaTime, float lambda = 30.f) {
        if (brightness < value) {
            value += (brightness - value) * lambda * deltaTime;
        } else {
            value = brightness;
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
