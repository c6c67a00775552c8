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
    std::vector<DataKey> dataKeys() const override;
    void checkDataKeys(const std::string& place, std::vector<std::string>& warnings) const override;

  private:
    struct OutputPlan {
        bool used = false;
        int channels = 1;
        StepSchedule steps;  // a constant is one step at 0
    };

    void dataChanged() override;
    bool parse(std::string& error);
    // Walks every step list to the current frame and finds the frame of the next step.
    void takeSteps();

    std::array<OutputPlan, kOutputs> plans_{};
    // The outputs whose plan is used, in order: a sample visits only these.
    std::array<int, kOutputs> usedOutputs_{};
    int usedCount_ = 0;
    std::string dataError_;
    RunClock clock_;
    // Nothing is due while the clock's segment stays segment_ and its count below nextStep_.
    uint64_t segment_ = ~uint64_t(0);
    int64_t nextStep_ = 0;
};

}  // namespace zazivi::runner
