// The status hand-over: a reader racing the writer sees only whole texts, never a mix.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "framework/StatusText.h"

using vlk::brevoqz_rack::modules::StatusText;

TEST(StatusText, KeepsTheLatestTextAndCutsLongOnes) {
    StatusText s;
    EXPECT_EQ(s.get(), "");
    EXPECT_EQ(s.version(), 0u);
    s.publish("too many voices");
    s.publish("2 in * 3 voices");
    EXPECT_EQ(s.get(), "2 in * 3 voices");
    EXPECT_EQ(s.version(), 2u);
    s.publish(std::string(100, 'x'));
    EXPECT_EQ(s.get(), std::string(StatusText::capacity, 'x'));
}

TEST(StatusText, AReaderRacingTheWriterSeesOnlyWholeTexts) {
    StatusText s;
    const std::string a = "no v/oct input", b = "VCO1 not connected!!", c = "";
    // The writer goes on until the reader has read whole texts while it wrote: on a loaded machine
    // the writer's first 200000 texts may all pass before the reader runs at all.
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread writer([&] {
        for (int i = 0; i < 200000 || reads.load() < 100; ++i) s.publish(i % 3 == 0 ? a : i % 3 == 1 ? b : c);
        done = true;
    });
    std::string seen;
    while (!done.load()) {
        if (!s.read(seen)) continue;
        reads.fetch_add(1);
        ASSERT_TRUE(seen == a || seen == b || seen == c) << seen;
    }
    writer.join();
    EXPECT_GE(reads.load(), 100);
}
