#include "common/SharedPath.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

TEST(SharedPath, StoresWholeTextsAndRefusesLongerOnes) {
    copperlad::SharedPath<8> slot;
    EXPECT_EQ(slot.get(), "");
    slot.set("12345678");
    EXPECT_EQ(slot.get(), "12345678");
    slot.set("short");
    EXPECT_EQ(slot.get(), "short");  // the tail of the longer text is cleared
    slot.set("123456789");
    EXPECT_EQ(slot.get(), "");
}

TEST(SharedPath, ARacingReaderNeverSeesAMixture) {
    copperlad::SharedFolder slot;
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

TEST(SharedPath, WritersOnTwoThreadsNeverInterleave) {
    copperlad::SharedName slot;
    const std::string a(255, 'a');
    const std::string b(255, 'b');
    std::atomic<int> running{2};
    auto write = [&](const std::string& text) {
        for (int i = 0; i < 20000; ++i) slot.set(text);
        --running;
    };
    std::thread first(write, a), second(write, b);
    while (running > 0) {
        std::string seen = slot.get();
        ASSERT_TRUE(seen.empty() || seen == a || seen == b) << seen;
    }
    first.join();
    second.join();
    const std::string last = slot.get();
    EXPECT_TRUE(last == a || last == b);
}

TEST(Seqlocked, AWriterHoldingTheRecordTurnsReadersAndWritersAway) {
    copperlad::Seqlocked<int> record;
    EXPECT_FALSE(record.written());
    ASSERT_TRUE(record.publish(1));
    EXPECT_TRUE(record.written());
    ASSERT_TRUE(record.beginWrite());
    int seen = 0;
    EXPECT_FALSE(record.read(seen));
    EXPECT_FALSE(record.publish(2));
    record.finishWrite(3);
    ASSERT_TRUE(record.read(seen));
    EXPECT_EQ(seen, 3);
}

}  // namespace
