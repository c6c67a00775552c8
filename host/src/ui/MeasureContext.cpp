#include "MeasureContext.hpp"

#include "Canvas.hpp"

namespace zazivi::ui {

NVGcontext* measureContext() {
    static Canvas* canvas = new Canvas(1, 1);
    return canvas->vg();
}

}  // namespace zazivi::ui
