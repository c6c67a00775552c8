// Writers that replace one file at once: none takes another's temporary file, a reader always finds
// one whole text, and no temporary file stays behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/FileReplace.h"

namespace fs = std::filesystem;

namespace {

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(FileReplace, WritersOfOneFileNeverMeetAndReadersSeeAWholeFile) {
    const fs::path folder = fs::temp_directory_path() / ("brevoqz-replace-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "default-skin.json").string();
    // Texts of different lengths, so that a mix of two (or a cut one) is never one of them.
    const std::vector<std::string> texts = {std::string(40000, 'a'), std::string(30000, 'b'),
                                            std::string(20000, 'c')};
    ASSERT_TRUE(vlk::brevoqz_rack::replaceFile(path, texts[0]));
    std::atomic<bool> done{false};
    std::atomic<int> failed{0}, torn{0}, waiting{3};
    std::thread reader([&] {
        while (!done.load()) {
            const std::string seen = readWhole(path);
            if (seen != texts[0] && seen != texts[1] && seen != texts[2]) torn.fetch_add(1);
        }
    });
    std::vector<std::thread> writers;
    for (size_t w = 0; w < texts.size(); ++w)
        writers.emplace_back([&, w] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            for (int i = 0; i < 40; ++i)
                if (!vlk::brevoqz_rack::replaceFile(path, texts[w])) failed.fetch_add(1);
        });
    for (std::thread& t : writers) t.join();
    done = true;
    reader.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // A folder that is not there: no file, and the failure said.
    EXPECT_FALSE(vlk::brevoqz_rack::replaceFile((folder / "missing" / "x.json").string(), "x"));
    fs::remove_all(folder);
}
