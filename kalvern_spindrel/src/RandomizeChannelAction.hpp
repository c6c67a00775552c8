#pragma once
// Undo entry of one button randomize of one Multane channel. It finds its module again by id, so
// it stays harmless after the module is deleted.
#include <rack.hpp>

#include <cstdint>

#include "MultaneChannelValues.hpp"
#include "MultaneUndoRing.hpp"

struct RandomizeChannelAction : rack::history::ModuleAction {
    uint8_t channelId = 0;
    MultaneChannelValues after;
    MultaneChannelValues before;

    RandomizeChannelAction(int64_t moduleId, const MultaneUndoRecord& record);
    void undo() override;
    void redo() override;

  private:
    void restore(const MultaneChannelValues& values);
};
