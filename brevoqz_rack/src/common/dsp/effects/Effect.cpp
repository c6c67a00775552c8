#include "Effect.h"

Effect* spawn_effect(int /*id*/, BrevoStorage* /*storage*/, FxStorage* /*fxdata*/, pdata* /*pd*/) {
    // No effect engine is built into the plug-in yet.
    return nullptr;
}
