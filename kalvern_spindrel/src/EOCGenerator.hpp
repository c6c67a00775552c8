#pragma once
// End-of-cycle output of a rhythm: the user's end-of-cycle mode and the generator that fires a
// short trigger on the steps the mode picks. The mode index is one byte written by the panel's menu
// and read by the audio thread without a lock.
#include <jansson.h>

#include <cstdint>
#include <string>
#include <vector>

bool eocModeOnRepeat(bool first, bool last, bool previousLast);
bool eocModeFirst(bool first, bool last, bool previousLast);
bool eocModeLast(bool first, bool last, bool previousLast);

struct EOCModeOption {
    const char* name;
    bool (*decide)(bool first, bool last, bool previousLast);
};

inline constexpr EOCModeOption eoc_mode_options[] = {
    {"On Repeat", eocModeOnRepeat},
    {"First", eocModeFirst},
    {"Last", eocModeLast},
};

struct EOCMode {
    uint8_t index = 0;

    std::vector<std::string> getOptions() const;
    json_t* dataToJson() const;
    // Takes only an integer naming an option; anything else leaves the mode as it is.
    void dataFromJson(json_t* value);
};

class EOCGenerator {
  public:
    static constexpr float kPulseSeconds = 0.001f;

    // On each clock step, with the first and last flags of the step played; returns whether it fired.
    bool update(const EOCMode& mode, bool first, bool last);
    // On each sample; true while the trigger runs.
    bool process(float sampleTime);

  private:
    float timer_ = 0.f;
    bool previousLast_ = false;
};
