#include "MultaneUndo.hpp"

#include "Multane.hpp"

bool MultaneUndoRing::tryPush(const MultaneUndoRecord& record) {
    const uint32_t write = write_.load();
    const uint32_t read = read_.load();
    if (write - read > kCapacity - 1) return false;
    slots_[write % kCapacity] = record;
    write_.fetch_add(1);
    return true;
}

bool MultaneUndoRing::tryPop(MultaneUndoRecord& record) {
    const uint32_t read = read_.load();
    const uint32_t write = write_.load();
    // The difference, not a comparison, so that the counters may wrap.
    if (write - read == 0) return false;
    record = slots_[read % kCapacity];
    read_.fetch_add(1);
    return true;
}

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
