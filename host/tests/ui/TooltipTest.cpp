// Tooltips: sized to their text and drawn line by line.
#include <gtest/gtest.h>

#include <rack.hpp>

#include "Canvas.hpp"

using zazivi::ui::Canvas;

namespace {

/** Rows of the picture (from `y0` to `y1`) that hold any bright text pixel. */
int inkRows(Canvas& c, int y0, int y1) {
    int rows = 0;
    for (int y = y0; y < y1; y++) {
        for (int x = 0; x < c.width(); x++) {
            if (c.pixel(x, y).r > 150) {
                rows++;
                break;
            }
        }
    }
    return rows;
}

}  // namespace

TEST(Tooltip, EveryLineOfItsTextIsDrawnInItsOwnRow) {
    rack::ui::Tooltip tip;
    tip.text = "Cutoff: 50%\nSets the filter's corner";
    tip.step();
    const float row = BND_WIDGET_HEIGHT;
    ASSERT_GT(tip.box.size.y, row * 1.5f);  // measured as two lines
    Canvas c(static_cast<int>(tip.box.size.x), static_cast<int>(tip.box.size.y));
    rack::widget::Widget::DrawArgs args;
    args.vg = c.vg();
    args.clipBox = tip.box.zeroPos();
    tip.draw(args);
    EXPECT_GT(inkRows(c, 0, static_cast<int>(row)), 4);
    EXPECT_GT(inkRows(c, static_cast<int>(row), c.height()), 4);
}
