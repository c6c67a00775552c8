#pragma once
// Captions over jacks: the whole box a caption's panel gives it, and the caption's baseline clear
// above the jack it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zazivi/testing/PanelFixture.hpp>

#include "widgets/PanelDecorations.h"

namespace paneltest {

struct JackCaption {
    std::string text;
    rack::app::PortWidget* jack;
};

/** Each caption is a label `height` px tall whose baseline stands 4 px above its bottom and above
 * the top of its jack (the label of that text over the jack's column). */
inline void expectCaptionsAboveTheirJacks(zazivi::testing::PanelFixture& f,
                                          const std::vector<JackCaption>& captions, float height) {
    using vlk::brevoqz_rack::widgets::Label;
    const std::vector<Label*> labels = zazivi::testing::descendantsOfType<Label>(f.panel());
    for (const JackCaption& c : captions) {
        SCOPED_TRACE(c.text);
        ASSERT_NE(c.jack, nullptr);
        const rack::math::Rect jack = f.boxOf(c.jack);
        Label* found = nullptr;
        for (Label* l : labels) {
            const rack::math::Rect box = f.boxOf(l);
            if (l->text == c.text && box.pos.x <= jack.getCenter().x && jack.getCenter().x <= box.getRight())
                found = l;
        }
        ASSERT_NE(found, nullptr);
        const rack::math::Rect box = f.boxOf(found);
        EXPECT_NEAR(box.size.y, height, 1e-3f);
        EXPECT_EQ(found->baselineDrop, 4.f);
        EXPECT_LT(box.getBottom() - found->baselineDrop, jack.pos.y) << "the baseline runs into the jack";
    }
}

}  // namespace paneltest
