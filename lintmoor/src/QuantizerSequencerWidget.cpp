#include "QuantizerSequencerWidget.hpp"

lintmoor::NoteMask noteClipboard = 0;
bool noteClipboardFull = false;
