#pragma once
#include <nanovg.h>

namespace zazivi::ui {

/** A drawing context for measuring text outside of drawing (menu layout); never null. */
NVGcontext* measureContext();

}  // namespace zazivi::ui
