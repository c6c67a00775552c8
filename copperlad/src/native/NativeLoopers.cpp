#include "plugin.hpp"

// The four-playhead and one-playhead loopers are native host modules that land with the filters
// and tuner; until then their registration adds nothing.
namespace DevaZazivi {
void register_rindle_modules() {}
void register_skiv_modules() {}
}  // namespace DevaZazivi
