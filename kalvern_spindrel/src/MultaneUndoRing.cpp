#include "MultaneUndoRing.hpp"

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
