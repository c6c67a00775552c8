#include "recorders/RecordingAnalysis.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

/** A log of onsets at the given times with the given values (the detect mode's event at 0 first
 * when the first time is 0). */
recorders::EventLog logOf(const std::vector<double>& times, const std::vector<float>& values) {
    recorders::EventLog log;
    for (size_t i = 0; i < times.size(); ++i) {
        log.times[i] = times[i];
        log.values[i] = values[i % values.size()];
    }
    log.count = static_cast<int32_t>(times.size());
    return log;
}

std::vector<double> evenly(int count, double step) {
    std::vector<double> t;
    for (int i = 0; i < count; ++i) t.push_back(i * step);
    return t;
}

}  // namespace

TEST(RecordingAnalysis, OneEventIsTooFew) {
    recorders::Analysis a;
    analyze(logOf({0.0}, {1.f}), 1.0, a);
    EXPECT_EQ(a.status, recorders::ANALYSIS_TOO_FEW);
    EXPECT_EQ(a.gridSequence.length, 0);
    EXPECT_EQ(a.rawSequence.length, 0);
}

TEST(RecordingAnalysis, EvenOnsetsFitASixteenthGrid) {
    recorders::Analysis a;
    analyze(logOf(evenly(16, 0.125), {2.f}), 2.0, a);
    ASSERT_EQ(a.status, recorders::ANALYSIS_GRID);
    EXPECT_NEAR(a.fit.step, 0.125, 1e-6);
    EXPECT_NEAR(a.fit.swing, 0.5, 1e-6);
    EXPECT_NEAR(a.gridSequence.tempoBpm, 120.0, 1e-3);
    EXPECT_EQ(a.gridSteps, 16);
    EXPECT_NEAR(a.gridSequence.durations[5], 0.125, 1e-6);
    EXPECT_EQ(a.loopLength, 1);
    EXPECT_EQ(a.loopSequence.length, 1);
}

TEST(RecordingAnalysis, AlternatingIntervalsAreSwung) {
    std::vector<double> times{0.0};
    for (int i = 1; i < 24; ++i) times.push_back(times.back() + (i % 2 ? 0.15 : 0.10));
    recorders::Analysis a;
    analyze(logOf(times, {0.f, 1.f, 2.f}), times.back() + 0.15, a);
    ASSERT_EQ(a.status, recorders::ANALYSIS_GRID);
    EXPECT_NEAR(a.fit.swing, 0.6, 0.01);
    EXPECT_NEAR(a.fit.step, 0.125, 0.002);
    EXPECT_NEAR(a.gridSequence.durations[0], 0.15, 0.003);
    EXPECT_NEAR(a.gridSequence.durations[1], 0.10, 0.003);
}

TEST(RecordingAnalysis, LongEventsSpanSeveralStepsAndLoopsAreFound) {
    // A 4-step pattern played three times; its third note lasts three grid steps.
    std::vector<double> times;
    std::vector<float> values;
    const float pattern[4] = {0.f, 1.f, 3.f, 2.f};
    const int lengths[4] = {1, 1, 3, 1};
    double t = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) {
            times.push_back(t);
            values.push_back(pattern[k]);
            t += lengths[k] * 0.125;
        }
    recorders::Analysis a;
    analyze(logOf(times, values), t, a);
    ASSERT_EQ(a.status, recorders::ANALYSIS_GRID);
    EXPECT_EQ(a.gridSteps, 18);
    EXPECT_FLOAT_EQ(a.gridSequence.values[2], 3.f);
    EXPECT_FLOAT_EQ(a.gridSequence.values[4], 3.f);
    EXPECT_FLOAT_EQ(a.gridSequence.values[5], 2.f);
    EXPECT_EQ(a.loopLength, 6);
    EXPECT_EQ(a.loopSequence.length, 6);

    recorders::Analysis once;
    analyze(logOf({0.0, 0.125, 0.25, 0.375}, {0.f, 1.f, 3.f, 2.f}), 0.5, once);
    EXPECT_EQ(once.loopLength, 0);
}

TEST(RecordingAnalysis, IrregularOnsetsKeepTheirMeasuredDurations) {
    recorders::Analysis a;
    analyze(logOf({0.0, 0.1, 0.37, 0.41, 1.3, 1.337, 2.071, 2.5, 2.9031, 3.71}, {1.f, 2.f}), 6.0, a);
    EXPECT_EQ(a.status, recorders::ANALYSIS_NO_GRID);
    EXPECT_EQ(a.rawSequence.length, 10);
    EXPECT_EQ(a.gridSteps, 10);
    EXPECT_NEAR(a.rawSequence.durations[1], 0.27, 1e-6);
    // The last event lasts until the end, but no longer than the longest gap.
    EXPECT_NEAR(a.rawSequence.durations[9], 0.89, 1e-6);
    EXPECT_DOUBLE_EQ(a.rawSequence.tempoBpm, 120.0);
    EXPECT_FALSE(a.rawSequence.grid);
}
