#pragma once
// A module whose state holds content that keeps changing while it plays (a recorded take, a
// sequence) implements this so that undoing a context-menu change does not bring back old
// content. Before the host keeps a module's state as the undo step of a menu action, it hands
// each state object (the object whose "data" member holds what dataToJson wrote) to the filter,
// which edits it in place.
#include <jansson.h>

class MenuUndoFilter {
  public:
    virtual ~MenuUndoFilter();
    virtual void filterMenuUndoJson(json_t* moduleJ) = 0;
};
