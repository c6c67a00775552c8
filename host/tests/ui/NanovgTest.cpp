// The drawing API over Cairo: what panels draw must land on the right pixels.
#include <gtest/gtest.h>
#include <nanovg.h>

#include <cmath>
#include <string>

#include "Canvas.hpp"
#include "window/FontAliases.hpp"

using zazivi::ui::Canvas;
using zazivi::ui::Rgba8;

namespace {

const Rgba8 kRed{255, 0, 0, 255};
const Rgba8 kNone{0, 0, 0, 0};

void fillRect(NVGcontext* vg, float x, float y, float w, float h, NVGcolor c) {
    nvgBeginPath(vg);
    nvgRect(vg, x, y, w, h);
    nvgFillColor(vg, c);
    nvgFill(vg);
}

int fontHandle(NVGcontext* vg) {
    std::string path = zazivi::ui::interfaceFontPath();
    return path.empty() ? -1 : nvgCreateFont(vg, "sans", path.c_str());
}

}  // namespace

TEST(Nanovg, TransformsSaveRestoreAndScissor) {
    Canvas c(40, 40);
    NVGcontext* vg = c.vg();
    nvgSave(vg);
    nvgTranslate(vg, 10, 10);
    nvgScale(vg, 2, 2);
    fillRect(vg, 0, 0, 5, 5, nvgRGB(255, 0, 0));  // lands on 10..20
    nvgRestore(vg);
    EXPECT_EQ(c.pixel(11, 11), kRed);
    EXPECT_EQ(c.pixel(19, 19), kRed);
    EXPECT_EQ(c.pixel(21, 21), kNone);

    nvgScissor(vg, 0, 0, 25, 40);
    fillRect(vg, 0, 30, 40, 5, nvgRGB(0, 0, 255));
    nvgResetScissor(vg);
    EXPECT_EQ(c.pixel(20, 32), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(c.pixel(30, 32), kNone);

    // A rotation by a quarter turn maps +x onto +y.
    nvgSave(vg);
    nvgTranslate(vg, 35, 0);
    nvgRotate(vg, static_cast<float>(M_PI) / 2);
    fillRect(vg, 0, 0, 8, 3, nvgRGB(0, 255, 0));
    nvgRestore(vg);
    EXPECT_EQ(c.pixel(33, 5), (Rgba8{0, 255, 0, 255}));
}

TEST(Nanovg, HoleWindingCutsOut) {
    Canvas c(40, 40);
    NVGcontext* vg = c.vg();
    nvgBeginPath(vg);
    nvgCircle(vg, 20, 20, 15);
    nvgCircle(vg, 20, 20, 6);
    nvgPathWinding(vg, NVG_HOLE);
    nvgFillColor(vg, nvgRGB(255, 0, 0));
    nvgFill(vg);
    EXPECT_EQ(c.pixel(20, 20), kNone);
    EXPECT_EQ(c.pixel(20, 10), kRed);
    // Without the hole mark the same two circles fill solid.
    nvgBeginPath(vg);
    nvgCircle(vg, 20, 20, 15);
    nvgCircle(vg, 20, 20, 6);
    nvgFill(vg);
    EXPECT_EQ(c.pixel(20, 20), kRed);
}

TEST(Nanovg, ArcsTurnTheWayAsked) {
    // Clockwise on screen (y down) from 0 to pi passes below the centre; counter-clockwise above.
    struct Case {
        int dir;
        int insideY, outsideY;
    };
    for (Case k : {Case{NVG_CW, 25, 15}, Case{NVG_CCW, 15, 25}}) {
        Canvas c(40, 40);
        NVGcontext* vg = c.vg();
        nvgBeginPath(vg);
        nvgArc(vg, 20, 20, 12, 0.f, static_cast<float>(M_PI), k.dir);
        nvgClosePath(vg);
        nvgFillColor(vg, nvgRGB(255, 0, 0));
        nvgFill(vg);
        EXPECT_EQ(c.pixel(20, k.insideY), kRed) << k.dir;
        EXPECT_EQ(c.pixel(20, k.outsideY), kNone) << k.dir;
    }
    // A rounded corner from arcTo stays within its corner.
    Canvas r(40, 40);
    nvgBeginPath(r.vg());
    nvgMoveTo(r.vg(), 0, 0);
    nvgArcTo(r.vg(), 30, 0, 30, 30, 10);
    nvgLineTo(r.vg(), 30, 30);
    nvgLineTo(r.vg(), 0, 30);
    nvgClosePath(r.vg());
    nvgFillColor(r.vg(), nvgRGB(255, 0, 0));
    nvgFill(r.vg());
    EXPECT_EQ(r.pixel(15, 15), kRed);
    EXPECT_EQ(r.pixel(29, 1), kNone);  // cut off by the rounding
    EXPECT_EQ(r.pixel(21, 1), kRed);
}

TEST(Nanovg, StrokesScaleWithTheTransformAndAlphaAndTintApply) {
    Canvas c(40, 40);
    NVGcontext* vg = c.vg();
    nvgSave(vg);
    nvgScale(vg, 4, 4);
    nvgBeginPath(vg);
    nvgMoveTo(vg, 0, 5);
    nvgLineTo(vg, 10, 5);
    nvgStrokeWidth(vg, 1.f);  // 4 px wide on the picture: rows 18..22
    nvgStrokeColor(vg, nvgRGB(255, 0, 0));
    nvgStroke(vg);
    nvgRestore(vg);
    EXPECT_EQ(c.pixel(20, 18), kRed);
    EXPECT_EQ(c.pixel(20, 21), kRed);
    EXPECT_EQ(c.pixel(20, 23), kNone);

    nvgGlobalAlpha(vg, 0.5f);
    nvgGlobalTint(vg, nvgRGBAf(1, 1, 1, 1));
    fillRect(vg, 0, 30, 10, 10, nvgRGB(0, 0, 255));
    EXPECT_NEAR(c.pixel(5, 35).a, 128, 1);
    nvgGlobalAlpha(vg, 1.f);
    nvgGlobalTint(vg, nvgRGBAf(0.f, 1.f, 1.f, 1.f));  // removes red
    fillRect(vg, 20, 30, 10, 10, nvgRGB(255, 255, 0));
    EXPECT_EQ(c.pixel(25, 35), (Rgba8{0, 255, 0, 255}));
}

TEST(Nanovg, GradientsRunFromInnerToOuterColour) {
    Canvas c(100, 20);
    NVGcontext* vg = c.vg();
    nvgBeginPath(vg);
    nvgRect(vg, 0, 0, 100, 10);
    nvgFillPaint(vg, nvgLinearGradient(vg, 0, 0, 100, 0, nvgRGB(0, 0, 0), nvgRGB(255, 255, 255)));
    nvgFill(vg);
    EXPECT_LT(c.pixel(1, 5).r, 10);
    EXPECT_NEAR(c.pixel(50, 5).r, 128, 4);
    EXPECT_GT(c.pixel(98, 5).r, 245);

    // A paint keeps the transform in force when it was set: moving the shape afterwards shows
    // another part of the same gradient.
    Canvas m(100, 20);
    nvgFillPaint(m.vg(), nvgLinearGradient(m.vg(), 0, 0, 100, 0, nvgRGB(0, 0, 0), nvgRGB(255, 255, 255)));
    nvgTranslate(m.vg(), 50, 0);
    nvgBeginPath(m.vg());
    nvgRect(m.vg(), -50, 0, 100, 10);
    nvgFill(m.vg());
    EXPECT_LT(m.pixel(1, 5).r, 10);
    EXPECT_NEAR(m.pixel(50, 5).r, 128, 4);
    EXPECT_GT(m.pixel(98, 5).r, 245);

    // Text takes the same paint: red where the gradient starts, blue where it ends, under a
    // transform set before the paint.
    Canvas t(200, 60);
    NVGcontext* tv = t.vg();
    nvgFontFaceId(tv, fontHandle(tv));
    nvgFontSize(tv, 40);
    nvgTranslate(tv, 20, 5);
    nvgScale(tv, 2, 1);
    nvgFillPaint(tv, nvgLinearGradient(tv, 0, 0, 80, 0, nvgRGB(255, 0, 0), nvgRGB(0, 0, 255)));
    nvgTextAlign(tv, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    nvgText(tv, 0, 0, "IIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIII", nullptr);
    int first = -1, last = -1;
    for (int x = 0; x < 200; x++) {
        if (t.pixel(x, 25).a < 250) continue;
        if (first < 0) first = x;
        last = x;
    }
    ASSERT_LT(first, 40);
    ASSERT_GT(last, 180);
    EXPECT_NEAR(t.pixel(first, 25).r, 255 * (1.f - (first - 20) / 160.f), 6);
    EXPECT_GT(t.pixel(last, 25).b, 245);

    Canvas r(40, 40);
    nvgBeginPath(r.vg());
    nvgRect(r.vg(), 0, 0, 40, 40);
    nvgFillPaint(r.vg(), nvgRadialGradient(r.vg(), 20, 20, 5, 15, nvgRGB(255, 0, 0), nvgRGBA(0, 0, 0, 0)));
    nvgFill(r.vg());
    EXPECT_EQ(r.pixel(20, 20), kRed);
    EXPECT_EQ(r.pixel(20, 37).a, 0);
    EXPECT_GT(r.pixel(20, 30).a, 20);

    Canvas b(40, 40);
    nvgBeginPath(b.vg());
    nvgRect(b.vg(), 0, 0, 40, 40);
    nvgFillPaint(b.vg(),
                 nvgBoxGradient(b.vg(), 10, 10, 20, 20, 2, 4, nvgRGB(255, 0, 0), nvgRGBA(0, 0, 0, 0)));
    nvgFill(b.vg());
    EXPECT_EQ(b.pixel(20, 20), kRed);
    EXPECT_EQ(b.pixel(2, 2).a, 0);
}

TEST(Nanovg, TextIsDrawnWhereItsAlignmentPutsIt) {
    Canvas c(200, 60);
    NVGcontext* vg = c.vg();
    int font = fontHandle(vg);
    ASSERT_GE(font, 0);
    nvgFontFaceId(vg, font);
    nvgFontSize(vg, 20);
    float bounds[4];
    float width = nvgTextBounds(vg, 0, 0, "MMMM", nullptr, bounds);
    EXPECT_GT(width, 40.f);
    EXPECT_FLOAT_EQ(bounds[2] - bounds[0], width);

    // Letter spacing widens the run by the spacing after each glyph.
    nvgTextLetterSpacing(vg, 2.f);
    EXPECT_NEAR(nvgTextBounds(vg, 0, 0, "MMMM", nullptr, nullptr), width + 8.f, 1e-3f);
    nvgTextLetterSpacing(vg, 0.f);

    nvgFillColor(vg, nvgRGB(255, 255, 255));
    nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE);
    float end = nvgText(vg, 190, 30, "MMMM", nullptr);
    EXPECT_NEAR(end, 190.f, 1e-3f);
    int left = 0, right = 0, minY = 60, maxY = 0;
    for (int y = 0; y < 60; y++) {
        for (int x = 0; x < 200; x++) {
            if (c.pixel(x, y).a <= 128) continue;
            (x < 190 - width - 2 ? left : right)++;
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 50);
    // Middle alignment puts capitals about the middle of the line.
    EXPECT_NEAR((minY + maxY) / 2.f, 30.f, 2.f);
}

TEST(Nanovg, ADrawingThatCannotShowLeavesLaterDrawingIntact) {
    // Each case draws something with no area or with NaN in it; the square drawn afterwards must
    // still appear.
    struct Case {
        const char* name;
        void (*draw)(NVGcontext* vg, int font);
    };
    const Case cases[] = {
        {"text scaled to nothing",
         [](NVGcontext* vg, int font) {
             nvgScale(vg, 0, 0);
             nvgFontFaceId(vg, font);
             nvgText(vg, 0, 0, "Hi", nullptr);
         }},
        {"text of size zero",
         [](NVGcontext* vg, int font) {
             nvgFontFaceId(vg, font);
             nvgFontSize(vg, 0);
             nvgText(vg, 0, 0, "Hi", nullptr);
         }},
        {"scissor scaled to nothing",
         [](NVGcontext* vg, int) {
             nvgScale(vg, 0, 1);
             nvgScissor(vg, 0, 0, 5, 5);
             fillRect(vg, 0, 0, 5, 5, nvgRGB(0, 0, 255));
         }},
        {"gradient ending at NaN",
         [](NVGcontext* vg, int) {
             nvgBeginPath(vg);
             nvgRect(vg, 0, 0, 10, 10);
             nvgFillPaint(vg, nvgLinearGradient(vg, 0, 0, NAN, 0, nvgRGB(0, 0, 255), nvgRGB(0, 0, 255)));
             nvgFill(vg);
         }},
        {"radial gradient of NaN radius",
         [](NVGcontext* vg, int) {
             nvgBeginPath(vg);
             nvgRect(vg, 0, 0, 10, 10);
             nvgFillPaint(vg, nvgRadialGradient(vg, 0, 0, NAN, 10, nvgRGB(0, 0, 255), nvgRGB(0, 0, 255)));
             nvgFill(vg);
         }},
    };
    for (const Case& k : cases) {
        Canvas c(20, 20);
        NVGcontext* vg = c.vg();
        int font = fontHandle(vg);
        nvgSave(vg);
        k.draw(vg, font);
        nvgRestore(vg);
        fillRect(vg, 10, 10, 10, 10, nvgRGB(255, 0, 0));
        EXPECT_EQ(c.pixel(15, 15), kRed) << k.name;
        EXPECT_EQ(c.pixel(5, 5), kNone) << k.name;
    }
}

TEST(Nanovg, MalformedUtf8StillPrints) {
    Canvas c(50, 20);
    NVGcontext* vg = c.vg();
    nvgFontFaceId(vg, fontHandle(vg));
    nvgFontSize(vg, 12);
    // Latin-1 "é" is not UTF-8: it prints as a replacement character and keeps the text's width.
    float good = nvgTextBounds(vg, 0, 0, "caf?", nullptr, nullptr);
    EXPECT_FLOAT_EQ(nvgTextBounds(vg, 0, 0, "caf\xe9", nullptr, nullptr), good);
}

TEST(Nanovg, MissingFontsDrawNothing) {
    Canvas c(50, 20);
    NVGcontext* vg = c.vg();
    EXPECT_EQ(nvgCreateFont(vg, "none", "/nonexistent/font.ttf"), -1);
    nvgFontFaceId(vg, -1);
    EXPECT_FLOAT_EQ(nvgText(vg, 3, 10, "text", nullptr), 3.f);
    EXPECT_EQ(c.pixel(5, 8), kNone);
}

TEST(Nanovg, AFontLoadedAgainUnderAnotherNameIsFoundByBoth) {
    Canvas c(10, 10);
    std::string path = zazivi::ui::interfaceFontPath();
    ASSERT_FALSE(path.empty());
    int first = nvgCreateFont(c.vg(), "panel-label-font", path.c_str());
    ASSERT_GE(first, 0);
    EXPECT_EQ(nvgCreateFont(c.vg(), "display-font", path.c_str()), first);
    EXPECT_EQ(nvgFindFont(c.vg(), "panel-label-font"), first);
    EXPECT_EQ(nvgFindFont(c.vg(), "display-font"), first);
}

// A font that is not where a panel asks for it is drawn in a DejaVu face that stands in for it, and
// noted once with that face, so that a panel drawn so can say which face stood in.
TEST(FontAliases, MapMissingFontsToDejaVuAndNoteThem) {
    struct Case {
        const char* path;
        const char* alias;  // file name of the stand-in, or "" for none
    };
    const Case cases[] = {
        {"/nowhere/res/fonts/ShareTechMono-Regular.ttf", "DejaVuSansMono.ttf"},
        {"/nowhere/res/fonts/DejaVuSans.ttf", "DejaVuSans.ttf"},
        {"/nowhere/res/fonts/Nunito-Bold.ttf", "DejaVuSans-Bold.ttf"},
        {"/nowhere/res/qz/fonts/quicksand/Quicksand-Regular.ttf", "DejaVuSans.ttf"},
        {"/nowhere/res/qz/fonts/quicksand/Quicksand-Bold.ttf", "DejaVuSans-Bold.ttf"},
        {"/nowhere/res/fonts/Unknown.ttf", ""},
    };
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string expected = *c.alias ? dejavu + c.alias : "";
        EXPECT_EQ(zazivi::ui::resolveFontPath(c.path), expected);
        EXPECT_EQ(zazivi::ui::resolveFontPath(c.path), expected) << "asked again";
        int notes = 0;
        for (const zazivi::ui::FontStandIn& n : zazivi::ui::fontStandIns()) {
            if (n.requested != c.path) continue;
            ++notes;
            EXPECT_EQ(n.standIn, expected);
            const std::string said = zazivi::ui::describe(n);
            EXPECT_NE(said.find(c.path), std::string::npos) << said;
            EXPECT_NE(said.find(*c.alias ? c.alias : "no face stands in"), std::string::npos) << said;
        }
        EXPECT_EQ(notes, 1);
    }
    // What is not a font, and a font that is there, are nothing to note.
    const std::string here = zazivi::ui::interfaceFontPath();
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(zazivi::ui::resolveFontPath(here), here);
    EXPECT_EQ(zazivi::ui::resolveFontPath("/nowhere/res/panel.svg"), "");
    for (const zazivi::ui::FontStandIn& n : zazivi::ui::fontStandIns()) {
        EXPECT_NE(n.requested, here);
        EXPECT_NE(n.requested, "/nowhere/res/panel.svg");
    }
}
