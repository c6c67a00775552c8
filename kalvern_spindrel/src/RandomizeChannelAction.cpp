#include "RandomizeChannelAction.hpp"

#include "MultaneModule.hpp"

RandomizeChannelAction::RandomizeChannelAction(int64_t id, const MultaneUndoRecord& record)
    : channelId(record.channelId), after(record.after), before(record.before) {
    name = "randomize channel";
    moduleId = id;
}

void RandomizeChannelAction::undo() {
    restore(before);
}

void RandomizeChannelAction::redo() {
    restore(after);
}

void RandomizeChannelAction::restore(const MultaneChannelValues& values) {
    rack::engine::Engine* engine = rack::contextGet()->engine;
    if (!engine) return;
    auto* module = dynamic_cast<Kalvern_Spindrel_Multane*>(engine->getModule(moduleId));
    if (!module || channelId >= Kalvern_Spindrel_Multane::kChannels) return;
    // The audio thread owns the channel and copies the knobs into it every sample, so the values go
    // to it rather than being written here.
    module->requestChannelRestore(channelId, values);
}
