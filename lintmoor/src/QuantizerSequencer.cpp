// The quantizer sequencer's three sizes; the module and its panel are templates in their headers.
#include "QuantizerSequencer.hpp"
#include "QuantizerSequencerWidget.hpp"

rack::plugin::Model* modelQuantizerSequencer4 =
    rack::createModel<QuantizerSequencer<4>, QuantizerSequencerWidget<4>>("QuantizerSequencer4");
rack::plugin::Model* modelQuantizerSequencer =
    rack::createModel<QuantizerSequencer<8>, QuantizerSequencerWidget<8>>("QuantizerSequencer");
rack::plugin::Model* modelQuantizerSequencer16 =
    rack::createModel<QuantizerSequencer<16>, QuantizerSequencerWidget<16>>("QuantizerSequencer16");
