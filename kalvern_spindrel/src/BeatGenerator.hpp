#pragma once
// Beat output of a rhythm: the user's beat mode and the generator that turns clock steps into the
// output state. The mode index is one byte written by the panel's menu and read by the audio
// thread without a lock.
#include <jansson.h>

#include <cstdint>
#include <string>
#include <vector>

bool beatModePulse(bool pulse, bool beat);
bool beatModeGate(bool pulse, bool beat);
bool beatModeHold(bool pulse, bool beat);

struct BeatModeOption {
    const char* name;
    bool (*decide)(bool pulse, bool beat);
};

inline constexpr BeatModeOption beat_mode_options[] = {
    {"Pulse", beatModePulse},
    {"Gate", beatModeGate},
    {"Hold", beatModeHold},
};

struct BeatMode {
    uint8_t index = 0;

    std::vector<std::string> getOptions() const;
    json_t* dataToJson() const;
    // Takes only an integer naming an option; anything else leaves the mode as it is.
    void dataFromJson(json_t* value);
};

class BeatGenerator {
  public:
    static constexpr float kPulseSeconds = 0.001f;

    // On each clock step, with whether the step is a hit.
    void update(bool beat);
    // On each sample; true while the output is high.
    bool process(const BeatMode& mode, float sampleTime);

  private:
    float timer_ = 0.f;
    bool beat_ = false;
};
