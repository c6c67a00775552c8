// Writers that replace files in one folder at once, as several modules on a fresh card do: no
// writer takes another's temporary file, every file ends whole, and Grendl's factory marker records
// the hash of every file it wrote.
#include "common/FileReplace.hpp"
#include "shapes/GrendlPresets.hpp"
#include "common/PresetFolder.hpp"

#include <zazivi/testing/HostRoot.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Starts the writers together, so that their writes overlap.
void runTogether(int writers, const std::function<void(int)>& write) {
    std::atomic<int> waiting{writers};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            write(w);
        });
    for (std::thread& t : threads) t.join();
}

int temporaryFiles(const std::string& folder) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder)) n += e.path().extension() == ".tmp";
    return n;
}

}  // namespace

TEST(FileReplaceConcurrency, WritersOfOneFileNeverMeetAndReadersSeeAWholeFile) {
    zazivi::testing::TemporaryHostRoot root;
    const std::string path = "sdc:/take.wav";
    // Texts of different lengths, so that a mix of two (or a cut one) is never one of them.
    const std::vector<std::string> texts = {std::string(40000, 'a'), std::string(30000, 'b'),
                                            std::string(20000, 'c')};
    ASSERT_TRUE(copperlad::writeFileReplacing(path, texts[0]));
    std::atomic<bool> done{false};
    std::atomic<int> failed{0}, torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            std::string seen;
            if (shapes::readText(path, seen) && seen != texts[0] && seen != texts[1] && seen != texts[2])
                torn.fetch_add(1);
        }
    });
    runTogether(3, [&](int w) {
        for (int i = 0; i < 40; ++i)
            if (!copperlad::writeFileReplacing(path, texts[static_cast<size_t>(w)])) failed.fetch_add(1);
    });
    done = true;
    reader.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(temporaryFiles("sdc:/"), 0);
}

TEST(FileReplaceConcurrency, GrendlsFillingOneFolderAtOnceRecordEveryFilesHash) {
    zazivi::testing::TemporaryHostRoot root;
    for (int round = 0; round < 8; ++round) {
        const std::string folder = "sdc:/Grendl " + std::to_string(round);
        ASSERT_TRUE(shapes::ensureDirectory(folder));
        std::atomic<int> failed{0};
        runTogether(3, [&](int) { failed.fetch_add(shapes::writeFactoryPresets(folder, nullptr) ? 0 : 1); });
        EXPECT_EQ(failed.load(), 0);
        std::string text;
        ASSERT_TRUE(shapes::readText(folder + "/" + shapes::kFactoryMarkerName, text));
        const shapes::FactoryMarker marker = shapes::parseFactoryMarker(text);
        ASSERT_EQ(marker.files.size(), static_cast<size_t>(shapes::kGrendlPresetCount));
        for (int i = 0; i < shapes::kGrendlPresetCount; ++i) {
            const auto& [name, hash] = marker.files[static_cast<size_t>(i)];
            std::string file;
            ASSERT_TRUE(shapes::readText(folder + "/" + name, file)) << name;
            EXPECT_EQ(file, shapes::presetText(shapes::factoryEntry(i))) << name;
            EXPECT_EQ(hash, shapes::fnv1a(file)) << "round " << round << ", " << name;
        }
        EXPECT_EQ(temporaryFiles(folder), 0);
    }
}
