// The drawing widgets: every pass, or only their layer's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include <zazivi/testing/PanelFixture.hpp>

#include "GalleryPanel.h"
#include "widgets/BufferedDrawFunctionWidget.h"

using namespace vlk::brevoqz_rack::widgets;

namespace {

/** Draw passes on a real drawing context, through the panel fixture's renderer. */
class DrawPasses : public ::testing::Test {
  protected:
    rack::widget::Widget::DrawArgs noContext() {
        rack::widget::Widget::DrawArgs args;
        args.vg = vg;
        args.clipBox = rack::math::Rect::inf();
        return args;
    }
    /** Runs `body` while the renderer draws one widget, with its context borrowed in `vg`. */
    void whileDrawing(const std::function<void()>& body) {
        Probe probe(this, body);
        fixture.drawWidget(&probe);
        // A fixture that stopped drawing would skip the checks in the body.
        ASSERT_TRUE(drawn) << "the panel fixture did not draw the probe";
    }

    struct Probe : rack::widget::Widget {
        DrawPasses* owner;
        std::function<void()> body;
        Probe(DrawPasses* o, std::function<void()> b) : owner(o), body(std::move(b)) {
            box.size = rack::math::Vec(1, 1);
        }
        void draw(const DrawArgs& args) override {
            owner->drawn = true;
            owner->vg = args.vg;
            body();
        }
    };

    qztest::HostRoot root;
    qztest::BuiltPlugin plugin;
    zazivi::testing::PanelFixture fixture{qztest::galleryModel()};
    NVGcontext* vg = nullptr;
    bool drawn = false;
};

TEST_F(DrawPasses, PaintsOnEveryPassWhetherOrNotDirty) {
    whileDrawing([&] {
        int calls = 0;
        BufferedDrawFunctionWidget w(rack::math::Vec(3, 4), rack::math::Vec(20, 10),
                                     [&](NVGcontext*) { calls++; });
        EXPECT_EQ(w.box, rack::math::Rect(3, 4, 20, 10));
        EXPECT_EQ(w.innerWidget->box, rack::math::Rect(0, 0, 20, 10));
        w.dirty = false;
        w.draw(noContext());
        w.draw(noContext());
        EXPECT_EQ(calls, 2);
        // The inner child is transparent to the mouse.
        EXPECT_NE(dynamic_cast<rack::widget::TransparentWidget*>(w.innerWidget), nullptr);
    });
}

TEST_F(DrawPasses, AFieldTheFunctionReadsShowsAtTheNextPass) {
    whileDrawing([&] {
        std::string text = "a", seen;
        BufferedDrawFunctionWidget w(rack::math::Vec(), rack::math::Vec(5, 5),
                                     [&](NVGcontext*) { seen = text; });
        w.draw(noContext());
        text = "b";
        w.draw(noContext());
        EXPECT_EQ(seen, "b");
        BufferedDrawFunctionWidget empty(rack::math::Vec(), rack::math::Vec(5, 5), nullptr);
        empty.draw(noContext());  // draws nothing
    });
}

TEST_F(DrawPasses, PaintsOnlyInItsLayer) {
    whileDrawing([&] {
        int calls = 0;
        BufferedDrawFunctionWidgetOnLayer w(
            rack::math::Vec(), rack::math::Vec(5, 5), [&](NVGcontext*) { calls++; }, 1);
        w.draw(noContext());
        EXPECT_EQ(calls, 0);
        w.drawLayer(noContext(), 2);
        EXPECT_EQ(calls, 0);
        w.drawLayer(noContext(), 1);
        EXPECT_EQ(calls, 1);
    });
}

}  // namespace
