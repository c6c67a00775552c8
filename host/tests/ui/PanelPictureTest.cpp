// Panel pictures and menu trees of a model, as the command line writes them.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "PanelPicture.hpp"
#include "TestPanel.hpp"

using zazivi::ui::PanelPictureOptions;

TEST(PanelPicture, WritesThePanelAtTheZoomWithItsState) {
    std::string out = ::testing::TempDir() + "panel_picture_test-" + std::to_string(::getpid()) + ".png";
    std::string state = ::testing::TempDir() + "panel_picture_state-" + std::to_string(::getpid()) + ".json";
    {
        std::ofstream f(state);
        f << R"({"params": [{"id": 0, "value": 1.0}, {"id": 1, "value": 1.0}]})";
    }
    PanelPictureOptions options;
    options.zoom = 2.f;
    options.statePath = state;
    std::string error;
    ASSERT_TRUE(zazivi::ui::writePanelPicture(zazivi::uitest::testModel(), out, options, &error)) << error;
    cairo_surface_t* png = cairo_image_surface_create_from_png(out.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 300);
    EXPECT_EQ(cairo_image_surface_get_height(png), 760);
    cairo_surface_destroy(png);
    std::remove(out.c_str());

    options.statePath = "/nonexistent/state.json";
    EXPECT_FALSE(zazivi::ui::writePanelPicture(zazivi::uitest::testModel(), out, options, &error));
    EXPECT_NE(error.find("/nonexistent/state.json"), std::string::npos);
    std::remove(state.c_str());
}

TEST(PanelPicture, PrintsTheContextMenuTree) {
    std::string error;
    std::string tree = zazivi::ui::panelMenuTree(zazivi::uitest::testModel(), {}, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(tree.rfind("Test Panel\nInitialize [Ctrl+I]\n", 0), 0u) << tree;
    EXPECT_NE(tree.find("Mode [A  ▸]\n  A [✔]\n  B\n  C\n"), std::string::npos) << tree;
}
