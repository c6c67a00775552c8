#include "SpindrelJson.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

json_t* parse(const char* text) {
    return json_loads(text, 0, nullptr);
}

TEST(SpindrelJson, ReadersTakeTheirTypesAndKeepMissingValues) {
    json_t* root = parse(
        R"({"i": 3, "r": 2.5, "s": "7", "t": true, "one": 1, "big": 1e300, "neg": -1,
          "wide": 4294967301})");
    float f = -1.f;
    json_load_real(root, "missing", &f);
    EXPECT_EQ(f, -1.f);
    json_load_real(root, "s", &f);
    EXPECT_EQ(f, -1.f);
    json_load_real(root, "i", &f);
    EXPECT_EQ(f, 3.f);
    json_load_real(root, "r", &f);
    EXPECT_EQ(f, 2.5f);
    json_load_real(root, "big", &f);
    EXPECT_EQ(f, std::numeric_limits<float>::max());

    bool b = true;
    json_load_bool(root, "missing", &b);
    EXPECT_TRUE(b);
    json_load_bool(root, "one", &b);
    EXPECT_FALSE(b) << "the integer 1 is not JSON true";
    json_load_bool(root, "t", &b);
    EXPECT_TRUE(b);

    unsigned u = 9;
    json_load_unsigned_int(root, "missing", &u);
    EXPECT_EQ(u, 9u);
    json_load_unsigned_int(root, "i", &u);
    EXPECT_EQ(u, 3u);
    json_load_unsigned_int(root, "neg", &u);
    EXPECT_EQ(u, 0xffffffffu);
    json_load_unsigned_int(root, "wide", &u);
    EXPECT_EQ(u, 5u);
    json_load_unsigned_int(root, "r", &u);
    EXPECT_EQ(u, 0u);
    json_decref(root);
}

}  // namespace
