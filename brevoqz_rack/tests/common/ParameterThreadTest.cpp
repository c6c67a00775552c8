// An engine parameter set on the audio thread while the panel writes its text: the text always
// shows one of the values set, and ThreadSanitizer sees no plain access on either side.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "Parameter.h"

TEST(ParameterThreads, TheTextShowsAWholeValueWhileTheAudioThreadSetsIt) {
    Parameter p;
    p.set_type(ctl_percent_bipolar);
    p.set_value_f01(0.25f);
    const std::string low = p.get_display();
    p.set_value_f01(0.75f);
    const std::string high = p.get_display();
    ASSERT_NE(low, high);

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread audio([&] {
        for (int i = 0; i < 20000 || reads.load() < 100; ++i) p.set_value_f01(i % 2 ? 0.25f : 0.75f);
        done = true;
    });
    while (!done.load()) {
        const std::string text = p.get_display();
        reads.fetch_add(1);
        ASSERT_TRUE(text == low || text == high) << text;
    }
    audio.join();
    EXPECT_GE(reads.load(), 100);
}
