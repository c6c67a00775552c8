// The VCO module's own keys of its saved state, and the wavetable carried in it.
#include <gtest/gtest.h>

#include <cstring>

#include "VCOTestSupport.h"

using namespace vlk::brevoqz_rack;
using vco::VCO;
using zazivi::testing::ModuleFixture;

namespace {

struct VCOStateTest : ::testing::Test {
    vcotest::VCOWorld world;
};

json_t* parse(const char* text) {
    json_error_t error;
    return json_loads(text, 0, &error);
}

}  // namespace

TEST_F(VCOStateTest, PlainKeysAreWrittenInOrderWithExactFloats) {
    ModuleFixture f(world.model<ot_classic>());
    auto& m = f.as<VCO<ot_classic>>();
    m.oscStorage->param[0].value.f = 0.1f;
    json_t* j = m.makeModuleSpecificJson();
    const char* keys[] = {"paramNatural", "halfbandM", "halfbandSteep", "doDCBlock", "displayPolyChannel"};
    int i = 0;
    const char* key;
    json_t* value;
    json_object_foreach(j, key, value) EXPECT_STREQ(key, keys[i++]);
    EXPECT_EQ(i, 5);
    json_t* first = json_array_get(json_object_get(j, "paramNatural"), 0);
    if (m.oscStorage->param[0].valtype == valtype_float) {
        EXPECT_EQ(json_real_value(json_object_get(first, "val_f")), 0.10000000149011612);
    }
    EXPECT_EQ(json_object_get(j, "wavetable"), nullptr);
    json_decref(j);
}

TEST_F(VCOStateTest, ReaderTakesWhatIsUsableAndKeepsTheRest) {
    ModuleFixture f(world.model<ot_classic>());
    auto& m = f.as<VCO<ot_classic>>();
    const struct {
        const char* json;
        int m;
        bool steep, dc;
        int channel;
    } cases[] = {
        {R"({"halfbandM": 3, "halfbandSteep": false, "doDCBlock": false, "displayPolyChannel": 2})", 3, false,
         false, 2},
        {R"({"halfbandM": 7, "halfbandSteep": true})", 3, false, true, 2},  // order out of range
        {R"({"halfbandM": 4})", 3, false, true, 2},                         // steep missing
        {R"({"halfbandM": 5, "halfbandSteep": 1, "doDCBlock": 1})", 5, false, false, 2},  // only true is true
        {R"({"displayPolyChannel": -3})", 5, false, true, -3},                            // kept as given
        {R"([1, 2])", 5, false, true, -3},                                                // not an object
    };
    for (const auto& c : cases) {
        json_t* j = parse(c.json);
        m.readModuleSpecificJson(j);
        json_decref(j);
        EXPECT_EQ(m.halfbandM, c.m) << c.json;
        EXPECT_EQ(m.halfbandSteep, c.steep) << c.json;
        EXPECT_EQ(m.doDCBlock.load(), c.dc) << c.json;
        EXPECT_EQ(m.displayPolyChannel.load(), c.channel) << c.json;
    }
}

TEST_F(VCOStateTest, WavetableTravelsInTheStateAndBadBlobsAreRefused) {
    ModuleFixture f(world.model<ot_wavetable>());
    auto& m = f.as<VCO<ot_wavetable>>();
    ASSERT_GT(m.wavetableCount, 0);
    EXPECT_EQ(m.currentWavetableIndex.load(), 0);
    // A table held as full-range float samples: the key shows its flags as held, the blob says what
    // the saved samples are.
    m.oscStorage->wavetable.flags = wtf_int16_is_16;
    json_t* j = m.makeModuleSpecificJson();
    EXPECT_FALSE(m.wavetableJsonDirty.load());
    json_t* wt = json_object_get(j, "wavetable");
    ASSERT_NE(wt, nullptr);
    const int frames = int(json_integer_value(json_object_get(wt, "n_tables")));
    const int samples = int(json_integer_value(json_object_get(wt, "n_samples")));
    const std::string data = json_string_value(json_object_get(wt, "data"));
    const auto blob = rack::string::fromBase64(data);
    ASSERT_EQ(blob.size(), 12u + 2u * frames * samples);
    wt_header h;
    std::memcpy(&h, blob.data(), sizeof h);
    EXPECT_EQ(h.n_samples, samples);
    EXPECT_TRUE(h.flags & wtf_int16);
    EXPECT_FALSE(h.flags & wtf_int16_is_16);
    EXPECT_EQ(json_integer_value(json_object_get(wt, "flags")), wtf_int16_is_16);

    // A second save of the unchanged table reuses the text.
    json_t* again = m.makeModuleSpecificJson();
    EXPECT_STREQ(json_string_value(json_object_get(json_object_get(again, "wavetable"), "data")),
                 data.c_str());
    json_decref(again);

    // Restore into a fresh module: same samples, name looked up, load counter raised.
    ModuleFixture g(world.model<ot_wavetable>());
    auto& n = g.as<VCO<ot_wavetable>>();
    json_object_set_new(wt, "display_name", json_string("not in the list"));
    json_object_set_new(wt, "draw3D", json_false());
    n.readModuleSpecificJson(j);
    EXPECT_EQ(n.wavetableLoadCount.load(), 1);
    EXPECT_TRUE(n.wavetableJsonDirty.load());
    EXPECT_EQ(n.currentWavetableIndex.load(), -1);
    EXPECT_EQ(n.oscStorage->wavetable_display_name, "not in the list");
    EXPECT_FALSE(n.draw3D.load());
    EXPECT_EQ(n.oscStorage->wavetable.n_tables, frames);
    EXPECT_EQ(std::memcmp(n.oscStorage->wavetable.int16_tables[0][0],
                          m.oscStorage->wavetable.int16_tables[0][0], 2 * samples),
              0);

    // Blobs that lie about their size change nothing.
    const struct {
        int32_t samples;
        int16_t frames;
        size_t cut;
    } bad[] = {
        {samples, int16_t(frames), 10}, {3000, 1, 0}, {8192, 1, 0}, {samples, 0, 0}, {samples, 600, 0}};
    for (const auto& b : bad) {
        std::vector<uint8_t> bytes = blob;
        wt_header bh = h;
        bh.n_samples = b.samples;
        bh.n_tables = b.frames;
        std::memcpy(bytes.data(), &bh, sizeof bh);
        bytes.resize(bytes.size() - b.cut);
        json_object_set_new(wt, "data", json_string(rack::string::toBase64(bytes).c_str()));
        json_object_set_new(wt, "display_name", json_string("bad"));
        n.readModuleSpecificJson(j);
        EXPECT_EQ(n.wavetableLoadCount.load(), 1) << b.samples << " " << b.frames;
        EXPECT_EQ(n.oscStorage->wavetable_display_name, "not in the list");
    }

    // Without "data" nothing of the object is read, half-band keys included.
    json_object_del(wt, "data");
    json_object_set_new(j, "halfbandM", json_integer(2));
    n.readModuleSpecificJson(j);
    EXPECT_EQ(n.halfbandM, 6);
    json_decref(j);
}
