#pragma once
// A module that collects undo records on its audio thread; the panel's step hands them to the
// host's history on the interface thread.

class SpindrelUndoSource {
  public:
    virtual void flushUndoHistory() = 0;
    virtual ~SpindrelUndoSource() = default;
};
