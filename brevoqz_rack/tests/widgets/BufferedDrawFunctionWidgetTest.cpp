// The drawing widgets: every pass, or only their layer's.
#include <gtest/gtest.h>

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
    void SetUp() override {
        // Borrow the renderer's context for the duration of one widget drawing.
        probe = new Probe(this);
        fixture.drawWidget(probe);
        delete probe;
        // Every check sits in `body`: a fixture that stopped drawing would leave the tests empty.
        ASSERT_TRUE(drawn) << "the panel fixture did not draw the probe";
    }
    struct Probe : rack::widget::Widget {
        DrawPasses* owner;
        explicit Probe(DrawPasses* o) : owner(o) { box.size = rack::math::Vec(1, 1); }
        void draw(const DrawArgs& args) override {
            owner->drawn = true;
            owner->body(args.vg);
        }
    };
    virtual void body(NVGcontext*) {}

    qztest::HostRoot root;
    qztest::BuiltPlugin plugin;
    zazivi::testing::PanelFixture fixture{qztest::galleryModel()};
    Probe* probe = nullptr;
    NVGcontext* vg = nullptr;
    bool drawn = false;
};

}  // namespace

namespace {
struct EveryPass : DrawPasses {
    void body(NVGcontext* context) override {
        vg = context;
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
    }
};
struct FieldsShow : DrawPasses {
    void body(NVGcontext* context) override {
        vg = context;
        std::string text = "a", seen;
        BufferedDrawFunctionWidget w(rack::math::Vec(), rack::math::Vec(5, 5),
                                     [&](NVGcontext*) { seen = text; });
        w.draw(noContext());
        text = "b";
        w.draw(noContext());
        EXPECT_EQ(seen, "b");
        BufferedDrawFunctionWidget empty(rack::math::Vec(), rack::math::Vec(5, 5), nullptr);
        empty.draw(noContext());  // draws nothing
    }
};
struct OnLayer : DrawPasses {
    void body(NVGcontext* context) override {
        vg = context;
        int calls = 0;
        BufferedDrawFunctionWidgetOnLayer w(
            rack::math::Vec(), rack::math::Vec(5, 5), [&](NVGcontext*) { calls++; }, 1);
        w.draw(noContext());
        EXPECT_EQ(calls, 0);
        w.drawLayer(noContext(), 2);
        EXPECT_EQ(calls, 0);
        w.drawLayer(noContext(), 1);
        EXPECT_EQ(calls, 1);
    }
};
}  // namespace

TEST_F(EveryPass, PaintsOnEveryPassWhetherOrNotDirty) {}
TEST_F(FieldsShow, AFieldTheFunctionReadsShowsAtTheNextPass) {}
TEST_F(OnLayer, PaintsOnlyInItsLayer) {}
