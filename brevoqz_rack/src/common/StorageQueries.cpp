#include "StorageQueries.h"

#include <exception>

#include "BrevoStorage.h"
#include "Tunings.h"
#include "UserDefaults.h"

namespace Brevo::StorageQueries {
bool highPrecisionReadouts(const BrevoStorage* s) {
    if (!s) return false;
    return Brevo::Storage::getUserDefaultValue(const_cast<BrevoStorage*>(s),
                                               Brevo::Storage::highPrecisionReadouts, 0, true) != 0;
}

int middleC(const BrevoStorage* s) {
    if (!s) return 1;
    return Brevo::Storage::getUserDefaultValue(const_cast<BrevoStorage*>(s), Brevo::Storage::middleC, 1,
                                               true);
}

bool tuningAppliedAfterModulation(const BrevoStorage* s) {
    return s && s->tuningApplicationMode == 0;
}

bool tuningIsNonStandard(const BrevoStorage* s) {
    return s && !s->tuningIsStandard;
}

float tempoSyncRatioInv(const BrevoStorage* s) {
    return s ? s->shownTempoSyncRatioInv() : 0.f;
}

BrevoPatch* patchOf(const BrevoStorage* s) {
    return s ? &s->getPatch() : nullptr;
}

bool windowWavetableLoaded(const BrevoStorage* s) {
    return !s || s->windowWavetable.n_samples != 0;
}

std::optional<double> toneCents(const std::string& text) {
    try {
        return Tunings::toneFromString(text, -1).cents;
    } catch (const Tunings::TuningError&) {
        return std::nullopt;
    } catch (const std::exception&) {
        // Number conversions inside the tone reader: still just not a tone.
        return std::nullopt;
    }
}
}  // namespace Brevo::StorageQueries
