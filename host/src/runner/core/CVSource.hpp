#pragma once
// "CV": up to 8 outputs, each a constant voltage or a list of [time in seconds, voltage] steps, each
// step held until the next (0 V before the first); "channels" makes an output polyphonic with the
// same voltage on every channel.
#include "CoreModule.hpp"
#include "RunClock.hpp"
#include "StepSchedule.hpp"

#include <array>

namespace zazivi::runner {

class CVSource : public CoreModule {
  public:
    static constexpr int kOutputs = 8;

    CVSource();
    bool prepare(const std::string& patchFolder, std::string& error) override;
    void process(const ProcessArgs& args) override;
    void onReset() override { clock_.reset(); }

  private:
    struct OutputPlan {
        bool used = false;
        int channels = 1;
        StepSchedule steps;  // a constant is one step at 0
    };

    void dataChanged() override;
    bool parse(std::string& error);

    std::array<OutputPlan, kOutputs> plans_{};
    std::string dataError_;
    RunClock clock_;
};

}  // namespace zazivi::runner
