#pragma once

#include <optional>
#include <string>

class BrevoStorage;
class BrevoPatch;

// The few things the parameter model reads from its engine storage while it formats and parses
// texts, gathered in one place. Every query answers sensibly for a parameter without a storage.
namespace Brevo::StorageQueries {
// User default "highPrecisionReadouts" is not 0 (false without a storage).
bool highPrecisionReadouts(const BrevoStorage* s);
// User default "middleC": the octave offset of note names (1 without a storage).
int middleC(const BrevoStorage* s);
// Tuning is applied after modulation (tuning application mode 0): ratio entry is refused then.
bool tuningAppliedAfterModulation(const BrevoStorage* s);
// A non-standard tuning is in force.
bool tuningIsNonStandard(const BrevoStorage* s);
float tempoSyncRatioInv(const BrevoStorage* s);
// The storage's patch, or null without a storage.
BrevoPatch* patchOf(const BrevoStorage* s);
// The storage's window wavetable holds samples (always true without a storage).
bool windowWavetableLoaded(const BrevoStorage* s);
// Cents of a tone text ("3/2", "701.955"); nothing when the text is not a tone.
std::optional<double> toneCents(const std::string& text);
}  // namespace Brevo::StorageQueries
