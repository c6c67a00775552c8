#pragma once

#include <string>

namespace vlk::basic_blocks::params {
// Note-length text of a tempo-synced value v, where v is log2 of the length in half notes
// (0 is a half note, 1 a whole note): "1/4 note", "1/8 triplet", "whole dotted", "64 whole notes".
// The engine parameter and the parameter metadata record show synced values through this one routine
// so that a knob and its modulation read-out always agree.
std::string tempoSyncNotation(float v);
}  // namespace vlk::basic_blocks::params
