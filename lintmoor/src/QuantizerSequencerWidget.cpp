#include "QuantizerSequencerWidget.hpp"

lintmoor::NoteMask noteClipboard = 0;
bool noteClipboardFull = false;

rack::plugin::Model* modelQuantizerSequencer4 =
    rack::createModel<QuantizerSequencer<4>, QuantizerSequencerWidget<4>>("QuantizerSequencer4");
rack::plugin::Model* modelQuantizerSequencer =
    rack::createModel<QuantizerSequencer<8>, QuantizerSequencerWidget<8>>("QuantizerSequencer");
rack::plugin::Model* modelQuantizerSequencer16 =
    rack::createModel<QuantizerSequencer<16>, QuantizerSequencerWidget<16>>("QuantizerSequencer16");
