#include "BrevoStorage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "BrevoDataIndex.h"
#include "BrevoPatch.h"
#include "StorageTestSupport.h"

namespace {

struct EnvGuard {
    explicit EnvGuard(const char* name) : name(name) {}
    ~EnvGuard() { unsetenv(name); }
    const char* name;
};

TEST(BrevoStorage, SkipSentinelGivesNoDataAndTheBuiltInConfiguration) {
    BrevoStorage s(brevotest::testConfig());
    EXPECT_TRUE(s.dataPath.empty());
    EXPECT_TRUE(s.wavetableList.empty());
    EXPECT_EQ(s.windowWavetable.n_samples, 0);
    TiXmlNode* first = s.snapshotDocument.FirstChild("midictrl");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->FirstChild(), nullptr);
    EXPECT_EQ(s.userPatchesPath.string(), "Patches");
    EXPECT_EQ(s.userMidiProgramsPath.string(), "Patches/MIDI Programs");
    EXPECT_EQ(s.userExportedWavetablesPath.string(), "Wavetables/Exported");
    EXPECT_EQ(s.sampleRate, 48000.f);
    EXPECT_EQ(s.delayLinesInPool(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(s.midiCustomControllers[i], 41 + i);
        EXPECT_EQ(s.midiCustomControllerChannels[i], -1);
    }
    EXPECT_NE(s.formulaGlobalData, nullptr);
}

TEST(BrevoStorage, EnvironmentOverridesTheDataPathButNotTheListChoice) {
    EnvGuard a("PIPELINE_OVERRIDE_DATA_HOME"), b("BREVO_DATA_HOME");
    setenv("PIPELINE_OVERRIDE_DATA_HOME", "/nowhere/pipeline", 1);
    {
        BrevoStorage s(brevotest::testConfig());
        EXPECT_EQ(s.dataPath.string(), "/nowhere/pipeline");
    }
    setenv("BREVO_DATA_HOME", brevotest::dataDir().c_str(), 1);
    BrevoStorage s(brevotest::testConfig());
    EXPECT_EQ(s.dataPath.string(), brevotest::dataDir());
    EXPECT_TRUE(s.wavetableList.empty());
    EXPECT_TRUE(s.windowWavetable.has_been_built);
}

TEST(BrevoStorage, AnEnvironmentPathThatIsNotUtf8IsReportedNotThrown) {
    EnvGuard a("PIPELINE_OVERRIDE_DATA_HOME"), b("BREVO_DATA_HOME");
    setenv("BREVO_DATA_HOME", "/data\xff", 1);
    std::unique_ptr<BrevoStorage> s;
    ASSERT_NO_THROW(s = std::make_unique<BrevoStorage>(brevotest::testConfig()));
    EXPECT_TRUE(s->dataPath.empty());
    ASSERT_EQ(s->errorQueue.size(), 1u);
    EXPECT_EQ(std::get<1>(s->errorQueue.front()), "Path Error");
}

TEST(BrevoStorage, BuildsOnTheDataFolder) {
    Brevo::DataIndex::setRoot(brevotest::dataDir());
    BrevoStorage s(brevotest::testConfig(brevotest::dataDir()));
    EXPECT_TRUE(s.windowWavetable.has_been_built);
    EXPECT_EQ(s.windowWavetable.n_tables, 9);
    EXPECT_EQ(s.windowWavetable.n_samples, 1024);
    EXPECT_EQ(s.windowWavetable.flags, wtf_int16);
    EXPECT_EQ(s.wavetableList.size(), 7u);
    EXPECT_EQ(s.fxUserPresets->getPresetsForSingleType(1).size(), 2u);
    TiXmlElement* fx = s.getSnapshotSection("fx");
    ASSERT_NE(fx, nullptr);
    EXPECT_NE(fx->FirstChildElement("type"), nullptr);
}

TEST(BrevoStorage, ErrorsQueueUntilAListenerExists) {
    BrevoStorage s(brevotest::testConfig());
    testing::internal::CaptureStdout();
    s.reportError("first", "T1");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Brevo Error [T1]\nfirst\n");
    ASSERT_EQ(s.errorQueue.size(), 1u);
    EXPECT_EQ(std::get<0>(s.errorQueue.front()), "first");

    brevotest::ErrorRecorder one, two;
    s.errorListeners.insert(&one);
    s.errorListeners.insert(&two);
    testing::internal::CaptureStdout();
    s.reportError("second", "T2", BrevoStorage::GENERAL_ERROR, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(s.errorQueue.size(), 1u);
    ASSERT_EQ(one.reports.size(), 1u);
    ASSERT_EQ(two.reports.size(), 1u);
    EXPECT_EQ(two.reports[0].title, "T2");
}

TEST(BrevoStorage, CorruptWindowTableIsReportedOnceMissingOneNotAtAll) {
    brevotest::ScratchDir dir;
    {
        BrevoStorage s(brevotest::testConfig(dir.path()));
        EXPECT_TRUE(s.errorQueue.empty());
    }
    dir.write("windows.wt", brevotest::wtFile(8192, 1, 0, {}));
    BrevoStorage s(brevotest::testConfig(dir.path()));
    EXPECT_EQ(s.windowWavetable.n_samples, 0);
    ASSERT_EQ(s.errorQueue.size(), 2u);  // the build failure, then the storage's own report
    EXPECT_EQ(std::get<1>(s.errorQueue.front()), "Wavetable Loading Error");
    EXPECT_EQ(std::get<1>(s.errorQueue.back()), "Resource Loading Error");
    EXPECT_EQ(std::get<0>(s.errorQueue.back()),
              "Unable to load 'windows.wt' from file. This is a fatal internal software error which should "
              "never occur!");
}

TEST(BrevoStorage, MidiDefaultsFromTheConfiguration) {
    brevotest::ScratchDir dir;
    dir.write(
        "configuration.xml",
        "<midictrl/><customctrl><entry p=\"3\" ctrl=\"20\"/><entry p=\"5\" ctrl=\"21\" chan=\"4\"/>"
        "<entry p=\"9\" ctrl=\"1\"/><entry p=\"-1\" ctrl=\"1\"/><entry p=\"x\" ctrl=\"2\"/></customctrl>");
    BrevoStorage s(brevotest::testConfig(dir.path()));
    EXPECT_EQ(s.midiCustomControllers[3], 20);
    EXPECT_EQ(s.midiCustomControllerChannels[3], -1);
    EXPECT_EQ(s.midiCustomControllers[5], 21);
    EXPECT_EQ(s.midiCustomControllerChannels[5], 4);
    EXPECT_EQ(s.midiCustomControllers[0], 41);
}

// An entry without a channel listens on any channel and gives scene B's twin parameter the same
// controller; one with a channel assigns only the parameter it names. Numbers outside the
// parameter list are skipped.
TEST(BrevoStorage, MidiParameterAssignmentsReachTheSceneBTwinOnlyWithoutAChannel) {
    brevotest::ScratchDir dir;
    dir.write("configuration.xml",
              "<midictrl><entry p=\"220\" ctrl=\"7\"/><entry p=\"221\" ctrl=\"8\" chan=\"2\"/>"
              "<entry p=\"766\" ctrl=\"9\"/><entry p=\"-5\" ctrl=\"9\"/></midictrl>");
    BrevoStorage s(brevotest::testConfig(dir.path()));
    const auto& list = s.getPatch().parameter_list;
    EXPECT_EQ(list[220]->midictrl, 7);
    EXPECT_EQ(list[220]->midichan, -1);
    EXPECT_EQ(list[220 + 273]->midictrl, 7);
    EXPECT_EQ(list[221]->midictrl, 8);
    EXPECT_EQ(list[221]->midichan, 2);
    EXPECT_EQ(list[221 + 273]->midictrl, -1);
}

TEST(BrevoStorage, TheUserMidiFileWinsOverTheConfigurationPerSection) {
    brevotest::ScratchDir dir;
    dir.write("data/configuration.xml",
              "<midictrl><entry p=\"230\" ctrl=\"1\"/></midictrl>"
              "<customctrl><entry p=\"0\" ctrl=\"60\"/></customctrl>");
    // The user's file has parameter assignments but no custom controllers: those come from the
    // configuration.
    dir.write("user/BrevoMIDIDefaults.xml",
              "<midiconfig><midictrl><entry p=\"231\" ctrl=\"2\"/></midictrl></midiconfig>");
    BrevoStorage s(brevotest::testConfig(dir.file("data")));
    s.userDataPath = ghc::filesystem::path(dir.file("user"));
    s.load_midi_controllers();
    const auto& list = s.getPatch().parameter_list;
    EXPECT_EQ(list[231]->midictrl, 2);
    EXPECT_EQ(list[230]->midictrl, 1);  // from the construction, before the user folder was known
    EXPECT_EQ(s.midiCustomControllers[0], 60);
}

// Without a data or user folder the files are bare names, found where relative paths resolve.
TEST(BrevoStorage, EmptyFoldersMeanBareFileNames) {
    brevotest::ScratchDir dir;
    dir.write("configuration.xml", "<customctrl><entry p=\"2\" ctrl=\"30\"/></customctrl>");
    dir.write("windows.wt", brevotest::wtFile(8192, 1, 0, {}));
    dir.write("BrevoMIDIDefaults.xml",
              "<midiconfig><midictrl><entry p=\"231\" ctrl=\"2\"/></midictrl></midiconfig>");
    brevotest::WorkingFolder here(dir.path());
    BrevoStorage s(brevotest::testConfig());
    ASSERT_TRUE(s.dataPath.empty());
    ASSERT_TRUE(s.userDataPath.empty());
    EXPECT_EQ(s.midiCustomControllers[2], 30);
    // The window table was read (and refused as corrupt).
    ASSERT_FALSE(s.errorQueue.empty());
    EXPECT_EQ(std::get<1>(s.errorQueue.back()), "Resource Loading Error");
    EXPECT_EQ(s.getPatch().parameter_list[231]->midictrl, 2);
}

TEST(BrevoStorage, SnapshotSectionsAreAddedOnce) {
    BrevoStorage s(brevotest::testConfig());
    TiXmlElement* a = s.getSnapshotSection("fx");
    TiXmlElement* b = s.getSnapshotSection("fx");
    EXPECT_EQ(a, b);
    int count = 0;
    for (TiXmlNode* n = s.snapshotDocument.FirstChild("fx"); n; n = n->NextSibling("fx")) ++count;
    EXPECT_EQ(count, 1);
}

TEST(BrevoStorage, SceneOutputBuffersAreDistinctAndSilent) {
    BrevoStorage s(brevotest::testConfig());
    std::set<float*> seen;
    for (int sc = 0; sc < 2; ++sc)
        for (int ch = 0; ch < 2; ++ch) {
            float* b = s.scenesOutputData.getSceneData(sc, ch).get();
            seen.insert(b);
            for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], 0.f);
        }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(BrevoStorage, DelayLinePoolLendsGrowsAndNeverOverflows) {
    BrevoStorage s(brevotest::testConfig());
    std::vector<BrevoStorage::DelayLine*> lines;
    for (int i = 0; i < 9; ++i) lines.push_back(s.acquireDelayLine());
    EXPECT_EQ(s.delayLinesInPool(), 3);  // 8 made first, then 4 more for the ninth
    EXPECT_EQ(lines[8]->sinctable, s.sincTable12Narrow);
    EXPECT_EQ(lines[8]->buffer[100], 0.f);
    for (auto* l : lines) s.releaseDelayLine(l);
    EXPECT_EQ(s.delayLinesInPool(), 12);
    // More lines out than the pool can hold: giving them all back must not write past it.
    std::vector<BrevoStorage::DelayLine*> held;
    for (int i = 0; i < BrevoStorage::delayLinePoolSize + 1; ++i) held.push_back(s.acquireDelayLine());
    for (auto* l : held) s.releaseDelayLine(l);
    EXPECT_EQ(s.delayLinesInPool(), BrevoStorage::delayLinePoolSize);
}

TEST(BrevoStorage, DefaultOkCancelAnswersAtOnce) {
    BrevoStorage s(brevotest::testConfig());
    BrevoStorage::OkCancel answer = BrevoStorage::OK;
    s.okCancelProvider("m", "t", BrevoStorage::CANCEL, [&](BrevoStorage::OkCancel a) { answer = a; });
    EXPECT_EQ(answer, BrevoStorage::CANCEL);
}

TEST(BrevoStorage, SeedMakesTheRandomSourceRepeatable) {
    BrevoStorage a(brevotest::testConfig()), b(brevotest::testConfig());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.rand_u32(), b.rand_u32());
}

}  // namespace
