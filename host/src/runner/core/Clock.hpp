#pragma once
// "Clock": output 0 a 10 V gate, high for the first half of every beat at "bpm"; output 1 a 1 ms
// 10 V reset pulse at the start of the run.
#include "CoreModule.hpp"
#include "RunClock.hpp"

namespace zazivi::runner {

class Clock : public CoreModule {
  public:
    static constexpr double kResetSeconds = 0.001;

    Clock();
    bool prepare(const std::string& patchFolder, std::string& error) override;
    void process(const ProcessArgs& args) override;
    void onReset() override { clock_.reset(); }
    std::vector<DataKey> dataKeys() const override;

  private:
    void dataChanged() override;
    // Works out both levels at the current frame and the frame from which they may differ.
    void settle();

    double bpm_ = 120.0;
    double beat_ = 60.0 / 120.0;  // seconds per beat, kept with bpm_ so no sample divides for it
    std::string dataError_;
    RunClock clock_;
    float gate_ = 0.f;
    float reset_ = 0.f;
    // The levels hold while the clock's segment stays segment_ and its count below nextChange_.
    uint64_t segment_ = ~uint64_t(0);
    int64_t nextChange_ = 0;
};

}  // namespace zazivi::runner
