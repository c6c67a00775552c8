#include <gtest/gtest.h>

#include <rack.hpp>
#include <zazivi/ContextScope.hpp>

#include <memory>

namespace {

struct Knobs : rack::engine::Module {
    Knobs() {
        config(2, 1, 1);
        configParam(0, 0.f, 10.f, 0.f, "A");
        configParam(1, 0.f, 10.f, 0.f, "B");
    }
};

rack::history::ParamChange* change(int64_t moduleId, int paramId, float oldValue, float newValue) {
    auto* a = new rack::history::ParamChange;
    a->name = "change";
    a->moduleId = moduleId;
    a->paramId = paramId;
    a->oldValue = oldValue;
    a->newValue = newValue;
    return a;
}

class HistoryTest : public ::testing::Test {
  protected:
    rack::engine::Engine engine;
    rack::history::State history;
    rack::Context context{&engine, &history};
    Knobs knobs;
    std::unique_ptr<zazivi::ContextScope> scope;
    void SetUp() override {
        scope = std::make_unique<zazivi::ContextScope>(&context);
        engine.addModule(&knobs);
    }
    void TearDown() override {
        engine.clear();
        scope.reset();
    }
};

}  // namespace

TEST_F(HistoryTest, UndoRedoParamChanges) {
    knobs.params[0].setValue(3.f);
    history.push(change(knobs.id, 0, 0.f, 3.f));
    knobs.params[0].setValue(5.f);
    history.push(change(knobs.id, 0, 3.f, 5.f));
    history.undo();
    EXPECT_FLOAT_EQ(knobs.params[0].getValue(), 3.f);
    history.undo();
    EXPECT_FLOAT_EQ(knobs.params[0].getValue(), 0.f);
    EXPECT_FALSE(history.canUndo());
    history.undo();  // nothing left: no effect
    history.redo();
    EXPECT_FLOAT_EQ(knobs.params[0].getValue(), 3.f);
    // A new action drops what could be redone.
    knobs.params[1].setValue(1.f);
    history.push(change(knobs.id, 1, 0.f, 1.f));
    EXPECT_FALSE(history.canRedo());
    history.undo();
    history.undo();
    EXPECT_FLOAT_EQ(knobs.params[0].getValue(), 0.f);
    EXPECT_FLOAT_EQ(knobs.params[1].getValue(), 0.f);
}

TEST_F(HistoryTest, ComplexActionUndoesInReverseAndModuleChangeRestoresState) {
    auto* complex = new rack::history::ComplexAction;
    complex->push(change(knobs.id, 0, 0.f, 1.f));
    complex->push(change(knobs.id, 0, 1.f, 2.f));
    knobs.params[0].setValue(2.f);
    history.push(complex);
    history.undo();
    EXPECT_FLOAT_EQ(knobs.params[0].getValue(), 0.f);
    history.redo();
    EXPECT_FLOAT_EQ(knobs.params[0].getValue(), 2.f);

    auto* mc = new rack::history::ModuleChange;
    mc->moduleId = knobs.id;
    mc->oldModuleJ = knobs.toJson();
    knobs.params[1].setValue(7.f);
    mc->newModuleJ = knobs.toJson();
    history.push(mc);
    history.undo();
    EXPECT_FLOAT_EQ(knobs.params[1].getValue(), 0.f);
    history.redo();
    EXPECT_FLOAT_EQ(knobs.params[1].getValue(), 7.f);
}

TEST_F(HistoryTest, CableAddUndoRedo) {
    Knobs other;
    engine.addModule(&other);
    auto* cable = new rack::engine::Cable;
    cable->outputModule = &knobs;
    cable->outputId = 0;
    cable->inputModule = &other;
    cable->inputId = 0;
    ASSERT_TRUE(engine.addCable(cable));
    auto* add = new rack::history::CableAdd;
    add->cableId = cable->id;
    add->outputModuleId = knobs.id;
    add->outputId = 0;
    add->inputModuleId = other.id;
    add->inputId = 0;
    history.push(add);
    history.undo();
    EXPECT_TRUE(engine.getCableIds().empty());
    EXPECT_FALSE(other.inputs[0].isConnected());
    history.redo();
    ASSERT_EQ(engine.getCableIds().size(), 1u);
    EXPECT_TRUE(other.inputs[0].isConnected());
    rack::engine::Cable* again = engine.getCable(engine.getCableIds()[0]);
    engine.removeCable(again);
    delete again;
    engine.removeModule(&other);
}

TEST(History, OldestActionsAreDroppedPastTheLimit) {
    rack::history::State history;
    history.maxActions = 3;
    for (int i = 0; i < 5; i++) {
        auto* a = new rack::history::Action;
        a->name = std::to_string(i);
        history.push(a);
    }
    EXPECT_EQ(history.actions.size(), 3u);
    EXPECT_EQ(history.getUndoName(), "4");
}
