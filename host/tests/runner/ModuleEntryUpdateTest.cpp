#include "ModuleEntryUpdate.hpp"

#include "PatchDocument.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zazivi::runner {
namespace {

struct EntryCase {
    const char* entry;     // as the patch has it
    const char* state;     // as the module writes it
    const char* expected;  // the saved entry, compact, in order
};

class ModuleEntryUpdateCases : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ModuleEntryUpdateCases, ChangesOnlyWhatTheModuleChanged) {
    JsonRef entry(json_loads(GetParam().entry, 0, nullptr));
    JsonRef state(json_loads(GetParam().state, 0, nullptr));
    ASSERT_TRUE(entry && state);
    updateModuleEntry(entry.get(), state.get());
    char* text = json_dumps(entry.get(), JSON_COMPACT | JSON_PRESERVE_ORDER | JSON_REAL_PRECISION(9));
    EXPECT_STREQ(text, GetParam().expected);
    std::free(text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleEntryUpdateCases,
    ::testing::Values(
        // A value the module holds as given keeps its spelling; a changed one is replaced in place;
        // a parameter the patch did not list is added; steps the run has taken go.
        EntryCase{
            R"({"id": 1, "params": [{"value": 0.1, "id": 0, "x": true}, {"id": 2, "steps": [[0, 1]]}],
                      "pos": [0, 0]})",
            R"({"params": [{"value": 0.100000001, "id": 0}, {"value": 0.5, "id": 1}, {"value": 1.0, "id": 2}]})",
            R"({"id":1,"params":[{"value":0.1,"id":0,"x":true},{"id":2,"value":1.0},{"id":1,"value":0.5}],"pos":[0,0]})"},
        // Floats the module changed are spelled as short as reads back to the same float, in params
        // and data; data that reads as the patch's keeps the patch's spelling.
        EntryCase{
            R"({"params": [{"value": 0.3, "id": 0}], "data": {"a": [0.5]}})",
            R"({"params": [{"value": 0.10000000149011612, "id": 0}, {"value": 0.004999999888241291, "id": 1}],
                      "data": {"a": [0.33333334326744080]}})",
            R"({"params":[{"value":0.1,"id":0},{"id":1,"value":0.005}],"data":{"a":[0.33333334]}})"},
        EntryCase{R"({"data": {"b": 0.1, "a": 1e-05}})",
                  R"({"data": {"a": 9.99999974737875163e-06, "b": 0.10000000149011612}})",
                  R"({"data":{"b":0.1,"a":1e-5}})"},
        // Parameters listed without ids are matched by place.
        EntryCase{R"({"params": [{"value": 3}, {"value": 4}]})",
                  R"({"params": [{"value": 3.0, "id": 0}, {"value": 5.0, "id": 1}]})",
                  R"({"params":[{"value":3},{"value":5.0}]})"},
        // Data equal to the patch's keeps its order; different data is the module's.
        EntryCase{R"({"data": {"b": 1, "a": 2}})", R"({"data": {"a": 2, "b": 1}})",
                  R"({"data":{"b":1,"a":2}})"},
        EntryCase{R"({"data": {"b": 1, "old": 2}})", R"({"data": {"b": 1}})", R"({"data":{"b":1}})"},
        EntryCase{R"({"data": {"b": 1}})", R"({})", R"({"data":{"b":1}})"},
        // Bypass and neighbours as the module holds them; a null neighbour stays as written.
        EntryCase{R"({"bypass": true, "leftModuleId": 4, "rightModuleId": null})", R"({"leftModuleId": 4})",
                  R"({"bypass":false,"leftModuleId":4,"rightModuleId":null})"},
        EntryCase{R"({"leftModuleId": 4.0, "rightModuleId": 5})", R"({"bypass": true, "leftModuleId": 4})",
                  R"({"leftModuleId":4.0,"bypass":true})"}));

}  // namespace
}  // namespace zazivi::runner
