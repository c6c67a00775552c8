// SVG art: sizes at 75 dots per inch, drawing through the current transform, missing files.
#include <gtest/gtest.h>

#include <rack.hpp>

#include "Canvas.hpp"

using rack::window::Svg;
using zazivi::ui::Canvas;

TEST(Svg, ComponentArtHasItsSizeAt75Dpi) {
    struct Case {
        const char* file;
        float mm;
    };
    const Case cases[] = {{"PJ301M.svg", 8.f}, {"RoundBlackKnob.svg", 10.f}, {"Trimpot.svg", 6.35f}};
    for (const Case& c : cases) {
        auto svg = Svg::load(rack::asset::system(std::string("res/ComponentLibrary/") + c.file));
        ASSERT_TRUE(svg && svg->handle) << c.file;
        EXPECT_NEAR(svg->getSize().x, rack::mm2px(c.mm), 0.01f) << c.file;
        EXPECT_NEAR(svg->getSize().y, rack::mm2px(c.mm), 0.01f) << c.file;
    }
}

TEST(Svg, DrawsInTheCurrentTransformAndAlpha) {
    auto svg = std::make_shared<Svg>();
    svg->loadString(
        "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
        "<rect width='10' height='10' fill='#ff0000'/></svg>");
    ASSERT_TRUE(svg->handle);
    EXPECT_EQ(svg->getSize(), rack::math::Vec(10, 10));
    Canvas c(40, 40);
    nvgTranslate(c.vg(), 20, 20);
    nvgScale(c.vg(), 2, 2);
    svg->draw(c.vg());
    EXPECT_EQ(c.pixel(25, 25), (zazivi::ui::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(c.pixel(15, 15).a, 0);
    nvgResetTransform(c.vg());
    nvgGlobalAlpha(c.vg(), 0.5f);
    svg->draw(c.vg());
    EXPECT_NEAR(c.pixel(5, 5).a, 128, 1);

    // Art scaled to nothing (a meter at zero) shows nothing and leaves later drawing intact.
    Canvas z(40, 40);
    nvgSave(z.vg());
    nvgScale(z.vg(), 0, 1);
    svg->draw(z.vg());
    nvgRestore(z.vg());
    svg->draw(z.vg());
    EXPECT_EQ(z.pixel(5, 5), (zazivi::ui::Rgba8{255, 0, 0, 255}));
}

TEST(Svg, MissingArtIsReportedOnceAndDrawnAsAnEmptyBox) {
    int warnings = 0;
    rack::logger::setSink([&](rack::logger::Level level, const std::string&) {
        if (level == rack::logger::WARN_LEVEL) warnings++;
    });
    auto a = Svg::load("/nonexistent/art/missing.svg");
    auto b = Svg::load("/nonexistent/art/missing.svg");
    rack::logger::resetSink();
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->handle, nullptr);
    EXPECT_EQ(warnings, 1);

    // A widget keeps its size and shows an outline only.
    rack::widget::SvgWidget w;
    w.box.size = rack::math::Vec(20, 20);
    w.setSvg(a);
    EXPECT_EQ(w.box.size, rack::math::Vec(20, 20));
    Canvas c(20, 20);
    rack::widget::Widget::DrawArgs args;
    args.vg = c.vg();
    args.clipBox = w.box.zeroPos();
    w.draw(args);
    EXPECT_GT(c.pixel(0, 10).a, 0);
    EXPECT_EQ(c.pixel(10, 10).a, 0);
}

TEST(Window, FontsLoadOnceAndMissingOnesAreNull) {
    rack::window::Window window;
    EXPECT_TRUE(window.uiFont);
    auto font = window.loadFont("/nowhere/res/fonts/ShareTechMono-Regular.ttf");
    ASSERT_TRUE(font);
    EXPECT_GE(font->handle, 0);
    EXPECT_EQ(window.loadFont("/nowhere/res/fonts/ShareTechMono-Regular.ttf"), font);
    EXPECT_EQ(window.loadFont("/nowhere/Unknown.ttf"), nullptr);
}
