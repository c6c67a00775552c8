#include "XmlFile.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "StorageTestSupport.h"
#include "UserDefaults.h"

namespace {

// An effect preset cut off right after the lead byte of a three-byte UTF-8 sequence. In a document
// read as UTF-8 (declared, or marked by a byte order mark) TinyXML steps over the whole announced
// sequence, past the end of the text.
std::vector<uint8_t> truncatedInsideUtf8(const std::string& start) {
    std::vector<uint8_t> bytes(start.begin(), start.end());
    bytes.push_back(0xE7);
    return bytes;
}

const std::string utf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string cutPreset = utf8Declaration + "<single-fx><snapshot p0=\"";

TEST(XmlFile, ATextEndingInsideAUtf8SequenceIsRefusedNotOverread) {
    brevotest::ScratchDir dir;
    dir.write("cut.xml", truncatedInsideUtf8(cutPreset));
    TiXmlDocument fromFile;
    EXPECT_FALSE(Brevo::Storage::loadXmlFile(fromFile, ghc::filesystem::path(dir.file("cut.xml"))));
    // The text form, from a heap copy of exactly the text's length.
    const std::vector<uint8_t> bytes = truncatedInsideUtf8(cutPreset);
    const std::string exact(bytes.begin(), bytes.end());
    TiXmlDocument fromText;
    EXPECT_FALSE(Brevo::Storage::parseXmlText(fromText, exact));
}

// The text and its zero bytes end exactly where an unreadable page begins, so that any read past
// them faults, whether or not the parser's library is built with the address sanitizer.
class GuardedText {
  public:
    GuardedText(const std::string& text, size_t zeros) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t need = text.size() + zeros;
        length = ((need + page - 1) / page + 1) * page;
        void* m = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
        base = static_cast<char*>(m);
        mprotect(base + length - page, page, PROT_NONE);
        start = base + length - page - need;
        std::memcpy(start, text.data(), text.size());
        std::memset(start + text.size(), 0, zeros);
    }
    ~GuardedText() { munmap(base, length); }
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;
    const char* c_str() const { return start; }

  private:
    char* base{nullptr};
    char* start{nullptr};
    size_t length{0};
};

bool parses(const GuardedText& text) {
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    return !doc.Error();
}

TEST(XmlFile, ThePaddingCoversEveryLeadByteAtTheEnd) {
    const std::string starts[] = {cutPreset, "\xEF\xBB\xBF<single-fx><snapshot p0=\"",
                                  utf8Declaration + "<a>", utf8Declaration + "<a b=\"x\">"};
    for (const std::string& start : starts)
        for (int lead = 0x80; lead <= 0xFF; ++lead) {
            GuardedText text(start + static_cast<char>(lead), Brevo::Storage::xmlZeroPadding);
            EXPECT_FALSE(parses(text)) << start << " " << lead;
        }
}

TEST(XmlFileDeathTest, TheParserReadsPastASingleTerminatingZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(parses(GuardedText(cutPreset + '\xE7', 1)), "");
}

TEST(XmlFile, FilesReadAsTinyXmlReadsThem) {
    brevotest::ScratchDir dir;
    dir.write("crlf.xml", std::string("<a v=\"x\r\ny\rz\">\xC3\xA9</a>\r\n"));
    TiXmlDocument doc;
    ASSERT_TRUE(Brevo::Storage::loadXmlFile(doc, ghc::filesystem::path(dir.file("crlf.xml"))));
    TiXmlElement* a = doc.FirstChildElement("a");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->Attribute("v"), "x\ny\nz");
    EXPECT_STREQ(a->GetText(), "\xC3\xA9");

    dir.mkdir("folder");
    dir.write("empty.xml", std::string());
    for (const char* name : {"missing.xml", "folder", "empty.xml"}) {
        TiXmlDocument other;
        EXPECT_FALSE(Brevo::Storage::loadXmlFile(other, ghc::filesystem::path(dir.file(name)))) << name;
    }
    EXPECT_FALSE(Brevo::Storage::readWholeFile(ghc::filesystem::path(dir.file("missing.xml"))).has_value());
}

// Each engine reader is given the cut document where it looks for its file.
struct XmlReadersTest : ::testing::Test {
    brevotest::ScratchDir dir;
    std::vector<uint8_t> cut = truncatedInsideUtf8(cutPreset);
};

TEST_F(XmlReadersTest, EffectPresetScanSkipsTheCutFile) {
    dir.write("user/FX Presets/cut.brvfx", cut);
    dir.write("user/FX Presets/good.brvfx",
              std::string("<single-fx><snapshot type=\"1\" name=\"good\" p0=\"0.5\"/></single-fx>"));
    BrevoStorage storage(brevotest::testConfig());
    storage.userDataPath = ghc::filesystem::path(dir.file("user"));
    storage.userFxPresetsPath = ghc::filesystem::path(dir.file("user/FX Presets"));
    Brevo::Storage::FxUserPreset presets;
    presets.doPresetRescan(&storage, true);
    auto delay = presets.getPresetsForSingleType(1);
    ASSERT_EQ(delay.size(), 1u);
    EXPECT_EQ(delay[0].presetName, "good");
}

TEST_F(XmlReadersTest, MidiDefaultsFallBackToTheSnapshot) {
    dir.write(
        "BrevoMIDIDefaults.xml",
        truncatedInsideUtf8(utf8Declaration +
                            "<midiconfig><customctrl><entry p=\"3\" ctrl=\"20\"/></customctrl><x v=\""));
    BrevoStorage storage(brevotest::testConfig());
    storage.userDataPath = ghc::filesystem::path(dir.path());
    storage.load_midi_controllers();
    EXPECT_EQ(storage.midiCustomControllers[3], 44);
}

TEST_F(XmlReadersTest, UserDefaultsOfACutFileAreEmpty) {
    dir.write("BrevoQZUserDefaults.xml",
              truncatedInsideUtf8(utf8Declaration +
                                  "<defaults version=\"1\"><default key=\"middleC\" type=\"2\" value=\""));
    int reports = 0;
    Brevo::Storage::UserDefaultsProvider provider(ghc::filesystem::path(dir.path()), "BrevoQZ",
                                                  Brevo::Storage::defaultKeyToString,
                                                  [&](const std::string&, const std::string&) { ++reports; });
    provider.readDefaultsFile(true);
    EXPECT_TRUE(provider.values.empty());
    EXPECT_EQ(reports, 0);
}

// TinyXML's own file loading takes a folder's size from the end of its stream and asks for an
// impossible buffer; the readers see a folder as no file at all.
TEST_F(XmlReadersTest, AFolderWhereTheFileShouldBeIsNoFile) {
    dir.mkdir("BrevoMIDIDefaults.xml");
    dir.mkdir("BrevoQZUserDefaults.xml");
    BrevoStorage storage(brevotest::testConfig());
    storage.userDataPath = ghc::filesystem::path(dir.path());
    storage.load_midi_controllers();
    EXPECT_EQ(storage.midiCustomControllers[0], 41);
    Brevo::Storage::UserDefaultsProvider provider(ghc::filesystem::path(dir.path()), "BrevoQZ",
                                                  Brevo::Storage::defaultKeyToString,
                                                  [](const std::string&, const std::string&) {});
    provider.readDefaultsFile(true);
    EXPECT_TRUE(provider.values.empty());
}

TEST_F(XmlReadersTest, ACutConfigurationLeavesEmptySections) {
    dir.write(
        "configuration.xml",
        truncatedInsideUtf8(utf8Declaration + "<midictrl><entry p=\"220\" ctrl=\"7\"/></midictrl><fx a=\""));
    setenv("BREVO_DATA_HOME", dir.path().c_str(), 1);
    BrevoStorage storage(brevotest::testConfig());
    unsetenv("BREVO_DATA_HOME");
    EXPECT_EQ(storage.dataPath.string(), dir.path());
    TiXmlElement* fx = storage.getSnapshotSection("fx");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->FirstChild(), nullptr);
    EXPECT_EQ(storage.getPatch().parameter_list[220]->midictrl, -1);
}

}  // namespace
