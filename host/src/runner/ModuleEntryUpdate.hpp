#pragma once
// A saved patch is the document it was loaded from with what running changed: a module's entry
// takes the module's state key by key, and every key the state leaves alone stays as it was, in its
// place. A patch written by a desktop rack keeps its layout, versions and cable colours.
#include <jansson.h>

namespace zazivi::runner {

// Brings `entry` (a module of the patch document) up to `state` (what the module writes now):
// - "params": a listed parameter's "value" is replaced only when the module's value differs from
//   it as a float (so 0.1 stays 0.1); its "steps" go, as the run has taken them; parameters the
//   entry did not list are added in id order, each with its "id" first.
// - "data": replaced when it differs from the entry's; kept when the module writes none.
// - "bypass", "leftModuleId" and "rightModuleId": set when they differ, removed when the module no
//   longer has them.
// Every real in `state` that holds a float exactly is first respelled as the shortest decimal that
// reads back to that float (0.1f is written 0.1, not 0.100000001).
void updateModuleEntry(json_t* entry, json_t* state);

// The double nearest the shortest decimal spelling of `value` when `value` holds a float exactly;
// else `value` itself.
double shortestFloatSpelling(double value);

}  // namespace zazivi::runner
