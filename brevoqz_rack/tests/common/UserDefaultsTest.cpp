#include "UserDefaults.h"

#include <gtest/gtest.h>

#include "BrevoStorage.h"
#include "StorageTestSupport.h"

namespace {

using Brevo::Storage::DefaultKey;

struct UserDefaultsTest : ::testing::Test {
    brevotest::ScratchDir dir;
    std::vector<std::pair<std::string, std::string>> errors;
    std::unique_ptr<Brevo::Storage::UserDefaultsProvider> provider(const std::string& folder) {
        auto p = std::make_unique<Brevo::Storage::UserDefaultsProvider>(
            ghc::filesystem::path(folder), "BrevoQZ", Brevo::Storage::defaultKeyToString,
            [this](const std::string& m, const std::string& t) { errors.emplace_back(m, t); });
        p->initMaps();
        return p;
    }
    void writeDefaults(const std::string& body, const std::string& version = "version=\"1\"") {
        dir.write("BrevoQZUserDefaults.xml",
                  "<?xml version=\"1.0\"?>\n<defaults " + version + ">\n" + body + "</defaults>\n");
    }
    // Lookups go through a storage; this one holds the provider under test.
    int intValue(std::unique_ptr<Brevo::Storage::UserDefaultsProvider> p, DefaultKey key, int fallback) {
        BrevoStorage storage(brevotest::testConfig());
        storage.userDefaultsProvider = std::move(p);
        return Brevo::Storage::getUserDefaultValue(&storage, key, fallback);
    }
};

TEST_F(UserDefaultsTest, KeyNames) {
    EXPECT_EQ(Brevo::Storage::defaultKeyToString(Brevo::Storage::defaultZoom), "defaultZoom");
    EXPECT_EQ(Brevo::Storage::defaultKeyToString(Brevo::Storage::middleC), "middleC");
    EXPECT_EQ(Brevo::Storage::defaultKeyToString(Brevo::Storage::openSoundControlIPAddrOut),
              "openSoundControlIPAddrOut");
    EXPECT_EQ(Brevo::Storage::defaultKeyToString(static_cast<DefaultKey>(102)), "");
    auto p = provider(dir.path());
    EXPECT_EQ(p->stringsToKeys.size(), 102u);
    EXPECT_EQ(p->file.string(), dir.path() + "/BrevoQZUserDefaults.xml");
}

TEST_F(UserDefaultsTest, ReadsTypedEntriesLaterOnesWin) {
    writeDefaults(
        "<default key=\"middleC\" type=\"2\" value=\"1\"/>\n"
        "<default key=\"middleC\" type=\"2\" value=\"3\"/>\n"
        "<default key=\"userDataPath\" type=\"1\" value=\"/tmp/u\"/>\n"
        "<default key=\"highPrecisionReadouts\" type=\"1\" value=\"1\"/>\n"
        "<default key=\"monoPedalMode\" type=\"3\" firstvalue=\"4\" secondvalue=\"5\"/>\n"
        "<default key=\"noSuchKey\" type=\"2\" value=\"9\"/>\n");
    auto p = provider(dir.path());
    p->readDefaultsFile(false);
    EXPECT_TRUE(p->haveReadDefaultsFile);
    EXPECT_EQ(p->values.size(), 4u);
    EXPECT_EQ(p->values[Brevo::Storage::monoPedalMode].firstValue, 4);
    BrevoStorage storage(brevotest::testConfig());
    storage.userDefaultsProvider = std::move(p);
    EXPECT_EQ(Brevo::Storage::getUserDefaultValue(&storage, Brevo::Storage::middleC, 1), 3);
    EXPECT_EQ(Brevo::Storage::getUserDefaultValue(&storage, Brevo::Storage::highPrecisionReadouts, 0), 0);
    EXPECT_EQ(Brevo::Storage::getUserDefaultValue(&storage, Brevo::Storage::monoPedalMode, 7), 7);
    EXPECT_EQ(
        Brevo::Storage::getUserDefaultValue(&storage, Brevo::Storage::userDataPath, std::string("UNSPEC")),
        "/tmp/u");
    EXPECT_EQ(Brevo::Storage::getUserDefaultValue(&storage, Brevo::Storage::middleC, std::string("x")), "x");
}

TEST_F(UserDefaultsTest, WrongOrMissingVersionIsRefusedWithItsText) {
    for (const auto& [attribute, shown] : std::vector<std::pair<std::string, std::string>>{
             {"version=\"1.0\"", "1.0"}, {"version=\"2\"", "2"}, {"", "missing"}}) {
        errors.clear();
        writeDefaults("<default key=\"middleC\" type=\"2\" value=\"3\"/>\n", attribute);
        auto p = provider(dir.path());
        p->readDefaultsFile(false);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].first,
                  "This version of BrevoQZ reads only version 1 defaults. Your user defaults version is " +
                      shown + ". Defaults will be ignored!");
        EXPECT_EQ(errors[0].second, "File Version Error");
        EXPECT_TRUE(p->values.empty());
        EXPECT_FALSE(p->haveReadDefaultsFile);
    }
}

TEST_F(UserDefaultsTest, IncompleteEntriesAndNonNumbersFallBack) {
    writeDefaults(
        "<default type=\"2\" value=\"3\"/>\n"
        "<default key=\"middleC\" value=\"3\"/>\n"
        "<default key=\"openSoundControlPortIn\" type=\"2\" value=\"abc\"/>\n"
        "<default key=\"openSoundControlPortOut\" type=\"2\" value=\"99999999999\"/>\n"
        "<default key=\"mpePitchBendRange\" type=\"2\" value=\" -12 semitones\"/>\n");
    EXPECT_EQ(intValue(([&] {
                           auto p = provider(dir.path());
                           p->readDefaultsFile(false);
                           return p;
                       })(),
                       Brevo::Storage::middleC, 1),
              1);
    auto p = provider(dir.path());
    p->readDefaultsFile(false);
    EXPECT_EQ(p->values.size(), 3u);
    BrevoStorage storage(brevotest::testConfig());
    storage.userDefaultsProvider = std::move(p);
    EXPECT_EQ(Brevo::Storage::getUserDefaultValue(&storage, Brevo::Storage::openSoundControlPortIn, 53280),
              53280);
    EXPECT_EQ(Brevo::Storage::getUserDefaultValue(&storage, Brevo::Storage::openSoundControlPortOut, 53281),
              53281);
    EXPECT_EQ(Brevo::Storage::getUserDefaultValue(&storage, Brevo::Storage::mpePitchBendRange, 0), -12);
}

TEST_F(UserDefaultsTest, WithoutAUserFolderTheBareFileNameIsRead) {
    // The bare name resolves as any relative path does: in the working folder.
    writeDefaults("<default key=\"middleC\" type=\"2\" value=\"3\"/>\n");
    brevotest::WorkingFolder here(dir.path());
    auto p = provider("");
    EXPECT_EQ(p->file.string(), "BrevoQZUserDefaults.xml");
    p->readDefaultsFile(true);
    EXPECT_TRUE(p->haveReadDefaultsFile);
    EXPECT_EQ(intValue(std::move(p), Brevo::Storage::middleC, 1), 3);
    EXPECT_TRUE(errors.empty());
}

TEST_F(UserDefaultsTest, MissingFileLeavesDefaultsEmptyAndUnread) {
    auto p = provider(dir.path());
    p->readDefaultsFile(false);
    EXPECT_TRUE(p->values.empty());
    EXPECT_FALSE(p->haveReadDefaultsFile);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
