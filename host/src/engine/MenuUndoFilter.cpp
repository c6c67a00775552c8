#include <DevaZazivi/MenuUndoFilter.hpp>

// The destructor is defined here so the interface's type information lives in the host, where a
// plug-in's module can be cross-cast to it.
MenuUndoFilter::~MenuUndoFilter() = default;
