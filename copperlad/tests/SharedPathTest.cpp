#include "shapes/SharedPath.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

TEST(SharedPath, StoresWholeTextsAndRefusesLongerOnes) {
    shapes::SharedPath<8> slot;
    EXPECT_EQ(slot.get(), "");
    slot.set("12345678");
    EXPECT_EQ(slot.get(), "12345678");
    slot.set("short");
    EXPECT_EQ(slot.get(), "short");  // the tail of the longer text is cleared
    slot.set("123456789");
    EXPECT_EQ(slot.get(), "");
}

TEST(SharedPath, ARacingReaderNeverSeesAMixture) {
    shapes::SharedFolder slot;
    const std::string a(1023, 'a');
    const std::string b(700, 'b');
    slot.set(a);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) slot.set(i % 2 ? a : b);
        done = true;
    });
    int reads = 0;
    while (!done || reads < 1000) {
        std::string seen = slot.get();
        ASSERT_TRUE(seen.empty() || seen == a || seen == b) << seen.size();
        ++reads;
    }
    writer.join();
}

}  // namespace
