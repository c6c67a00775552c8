#include "PatchDocument.hpp"
#include "PatchDocumentKeys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace zazivi::runner {
namespace {

bool parse(const char* text, PatchDocument& doc, std::string& error) {
    json_error_t jsonError;
    JsonRef root(json_loads(text, 0, &jsonError));
    if (!root) {
        error = std::string("bad JSON in the test: ") + jsonError.text;
        return false;
    }
    return readPatchJson(root.get(), doc, error);
}

TEST(PatchDocument, ReadsModulesParamsDataNeighboursAndCables) {
    PatchDocument doc;
    std::string error;
    ASSERT_TRUE(parse(R"({"modules": [
        {"id": 7, "plugin": "Core", "model": "CV", "params": [], "data": {"outputs": [{"voltage": 1}]},
         "rightModuleId": 9},
        {"id": 9, "plugin": "ZaziviTest", "model": "Gain", "leftModuleId": 7,
         "params": [{"id": 0, "value": 1.5}, {"id": 1, "steps": [[0.5, 2], [0, 1], [0.5, 0]]}],
         "bypass": true}],
      "cables": [{"outputModuleId": 7, "outputId": 0, "inputModuleId": 9, "inputId": 0}]})",
                      doc, error))
        << error;
    ASSERT_EQ(doc.modules.size(), 2u);
    EXPECT_EQ(doc.modules[0].id, 7);
    EXPECT_EQ(doc.modules[0].model, "CV");
    ASSERT_TRUE(doc.modules[0].data);
    EXPECT_EQ(doc.modules[0].rightModuleId, 9);
    EXPECT_EQ(doc.modules[1].leftModuleId, 7);
    EXPECT_TRUE(doc.modules[1].bypassed);
    ASSERT_EQ(doc.modules[1].params.size(), 2u);
    EXPECT_EQ(doc.modules[1].params[0].value, 1.5f);
    EXPECT_FALSE(doc.modules[1].params[0].steps);
    const PatchParam& stepped = doc.modules[1].params[1];
    EXPECT_FALSE(stepped.value);
    ASSERT_TRUE(stepped.steps);
    // In time order; steps of equal time keep the order they were written in.
    std::vector<std::pair<double, float>> steps;
    for (const auto& step : stepped.steps->steps()) steps.push_back({step.seconds, step.value});
    EXPECT_EQ(steps, (std::vector<std::pair<double, float>>{{0.0, 1.f}, {0.5, 2.f}, {0.5, 0.f}}));
    ASSERT_EQ(doc.cables.size(), 1u);
    EXPECT_EQ(doc.cables[0].inputModuleId, 9);
    EXPECT_EQ(doc.findModule(9), &doc.modules[1]);
}

struct BadPatch {
    const char* json;
    const char* messagePart;
};

class PatchDocumentRefuses : public ::testing::TestWithParam<BadPatch> {};

TEST_P(PatchDocumentRefuses, NamingThePlace) {
    PatchDocument doc;
    std::string error;
    EXPECT_FALSE(parse(GetParam().json, doc, error));
    EXPECT_NE(error.find(GetParam().messagePart), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatchDocumentRefuses,
    ::testing::Values(
        BadPatch{"[]", "not a JSON object"}, BadPatch{R"({"cables": []})", "\"modules\" is missing"},
        BadPatch{R"({"modules": [{"id": 1, "model": "CV"}]})", "modules[0]: \"plugin\" is missing"},
        BadPatch{R"({"modules": [{"plugin": "Core", "model": "CV"}]})", "modules[0]: \"id\" is missing"},
        BadPatch{R"({"modules": [{"id": 1.5, "plugin": "Core", "model": "CV"}]})",
                 "\"id\" is not an integer"},
        BadPatch{R"({"modules": [{"id": 9223372036854775807, "plugin": "Core", "model": "CV"}]})",
                 "modules[0] (Core/CV): id 9223372036854775807 is out of range (0 to 2^53)"},
        BadPatch{R"({"modules": [{"id": 9007199254740993, "plugin": "Core", "model": "CV"}]})",
                 "modules[0] (Core/CV): id 9007199254740993 is out of range"},
        BadPatch{R"({"modules": [{"id": 3, "plugin": "Core", "model": "CV"},
                                 {"id": -1, "plugin": "Core", "model": "Clock", "leftModuleId": 3}]})",
                 "modules[1] (Core/Clock): id -1 is out of range"},
        BadPatch{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV", "params": [{"id": 0, "value": 1e308}]}]})",
            "modules[0] (Core/CV).params[0]: \"value\" is too large for a float"},
        BadPatch{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV", "params": [{"id": 0, "steps": [[0, -1e39]]}]}]})",
            "modules[0] (Core/CV).params[0].steps[0]: the value is too large for a float"},
        BadPatch{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV"}, {"id": 1, "plugin": "Core", "model": "CV"}]})",
            "modules[1] (Core/CV): module id 1 is used twice"},
        BadPatch{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV", "params": [{"id": 0, "value": "x"}]}]})",
            "modules[0] (Core/CV).params[0]: \"value\""},
        BadPatch{R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV", "params": [{"id": 0}]}]})",
                 "modules[0] (Core/CV).params[0]: needs \"value\" or \"steps\""},
        // A key missing because it is misspelt is named with the key given in its place.
        BadPatch{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV", "params": [{"id": 0, "vaule": 1}]}]})",
            "modules[0] (Core/CV).params[0]: needs \"value\" or \"steps\"; \"vaule\" is there, did you "
            "mean \"value\"?"},
        BadPatch{R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV"}],
                     "cables": [{"outputModuleId": 1, "outputID": 0, "inputModuleId": 1, "inputId": 0}]})",
                 "cables[0]: \"outputId\" is missing; \"outputID\" is there, did you mean \"outputId\"?"},
        BadPatch{
            R"({"modules": [{"id": 1, "plugin": "Core", "modle": "CV"}]})",
            "modules[0]: \"model\" is missing or not a text; \"modle\" is there, did you mean \"model\"?"},
        BadPatch{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV", "params": [{"id": 0, "steps": 1}]}]})",
            "modules[0] (Core/CV).params[0].steps: not an array"},
        BadPatch{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV", "params": [{"id": 0, "steps": [[0, 1], [0.5]]}]}]})",
            "modules[0] (Core/CV).params[0].steps[1]: not a [time, value] pair"},
        BadPatch{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV", "params": [{"id": 0, "steps": [[0, 1], ["1", 0]]}]}]})",
            "params[0].steps[1]: not a [time, value] pair"},
        BadPatch{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV", "params": [{"id": 0, "value": 1, "steps": [[-0.5, 1]]}]}]})",
            "modules[0] (Core/CV).params[0].steps[0]: a negative or non-finite value"},
        BadPatch{R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV", "leftModuleId": 4}]})",
                 "\"leftModuleId\" names module 4"},
        BadPatch{R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV"}],
                     "cables": [{"outputModuleId": 1, "outputId": 0, "inputModuleId": 2, "inputId": 0}]})",
                 "cables[0]: no module with id 2"},
        BadPatch{R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV"}],
                     "cables": [{"outputModuleId": 1, "outputId": -1, "inputModuleId": 1, "inputId": 0}]})",
                 "cables[0]: \"outputId\" is out of range"},
        BadPatch{
            R"({"modules": [{"id": 1, "plugin": "Core", "model": "CV"}, {"id": 2, "plugin": "Core", "model": "AudioOut"}],
                     "cables": [{"outputModuleId": 1, "outputId": 0, "inputModuleId": 2, "inputId": 0},
                                {"outputModuleId": 1, "outputId": 1, "inputModuleId": 2, "inputId": 0}]})",
            "cables[1]: input 0 of module 2 already has a cable"}));

TEST(PatchDocument, FileErrorsNameTheFileAndLine) {
    PatchDocument doc;
    std::string error;
    EXPECT_FALSE(readPatchFile("/nonexistent/patch.json", doc, error));
    EXPECT_NE(error.find("/nonexistent/patch.json: no such file"), std::string::npos) << error;

    std::string path = ::testing::TempDir() + "broken-patch-" + std::to_string(::getpid()) + ".json";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("{\"modules\": [\n  {\"id\": 1,,}\n]}", f);
    std::fclose(f);
    EXPECT_FALSE(readPatchFile(path, doc, error));
    EXPECT_NE(error.find(path + ":2:"), std::string::npos) << error;
}

// Every key of the Rack patch layout passes without a word; each misspelt one, at every level, is
// named with the key it most likely is.
TEST(PatchDocument, NamesEveryUnknownKeyWithTheNearestKnownOne) {
    PatchDocument doc;
    std::string error;
    ASSERT_TRUE(parse(R"({"version": "2.0", "zoom": 1, "gridOffset": [0, 0], "masterModuleId": 1,
        "seconds": 2, "modules": [
        {"id": 1, "plugin": "Core", "model": "CV", "version": "1", "pos": [0, 0], "data": {},
         "bypass": false, "disabled": false, "leftModuleId": null, "rightModuleId": null,
         "params": [{"id": 0, "value": 1, "steps": [[0, 1]]}]}],
      "cables": [{"id": 4, "color": "#ff0000", "outputModuleId": 1, "outputId": 0, "inputModuleId": 1,
                  "inputId": 0}]})",
                      doc, error))
        << error;
    EXPECT_TRUE(doc.warnings.empty()) << doc.warnings.front();

    ASSERT_TRUE(parse(R"({"seconds_": 3, "modules": [
        {"id": 1, "plugin": "Core", "model": "CV", "parms": [], "params": [{"id": 0, "value": 1, "vlaue": 2}],
         "Bypass": true, "zzzz": 0}],
      "cabels": [],
      "cables": [{"outputModuleId": 1, "outputId": 0, "inputModuleId": 1, "inputId": 0, "colour": "red"}]})",
                      doc, error))
        << error;
    const std::vector<std::string> expected = {
        R"("seconds_": unknown key, did you mean "seconds"?)",
        R"("cabels": unknown key, did you mean "cables"?)",
        R"(modules[0] (Core/CV): "parms": unknown key, did you mean "params"?)",
        R"(modules[0] (Core/CV): "Bypass": unknown key, did you mean "bypass"?)",
        R"(modules[0] (Core/CV): "zzzz": unknown key, not used (the keys here are "id", "plugin", "model", )"
        R"("version", "params", "data", "bypass", "disabled", "leftModuleId", "rightModuleId", "pos"))",
        R"(modules[0] (Core/CV).params[0]: "vlaue": unknown key, did you mean "value"?)",
        R"(cables[0]: "colour": unknown key, did you mean "color"?)"};
    EXPECT_EQ(doc.warnings, expected);  // in the order of the file
}

TEST(PatchDocument, NearestKeyIsOneAThirdOfTheLettersAwayAtMost) {
    constexpr std::string_view known[] = {"bpm", "outputs", "inputModuleId", "outputModuleId"};
    const std::pair<const char*, const char*> cases[] = {{"bmp", "bpm"},
                                                         {"BPM", "bpm"},
                                                         {"bpms", "bpm"},
                                                         {"output", "outputs"},
                                                         {"ouputs", "outputs"},
                                                         {"inputModuleID", "inputModuleId"},
                                                         {"outputModule", "outputModuleId"},
                                                         {"tempo", ""},
                                                         {"b", ""},
                                                         {"inputId", ""}};
    for (auto [key, nearest] : cases) EXPECT_EQ(nearestKey(key, known), nearest) << key;
}

}  // namespace
}  // namespace zazivi::runner
