// Labels: shrinking into a box, alignment, colour and shadow, font fallback, the trace.
#include <fstream>

#include "widgets_fixture.hpp"

using namespace e2d;
using widgets_test::Rgba;

namespace {

// At size 56 this is wider than the 900-point hint box, so a label made by hintLabel() has to
// shrink it.
const std::string kLongText = "Put the sausages into the buns and drizzle the sauce all over them";

// The hint label as the game's shared helper makes it.
Ptr<Label> hintLabel(const std::string& text) {
    auto l = Label::create(text, "MyriadPro-Bold.otf", 56);
    l->setAlignment(HAlign::Left, VAlign::Top);
    l->setDimensions(900, 59);
    l->setOverflow(Overflow::Shrink);
    l->setTextColor({255, 255, 255, 255});
    l->enableShadow({0, 0, 0, 255}, Size(2, -2));
    return l;
}

// What a label draws: the coverage of its box (rows top down), read back with the label
// in white over the black window, its box on whole pixels (a black shadow stays unseen).
struct Drawn {
    int w = 0, h = 0;
    std::vector<int> coverage;
    long sum() const {
        long total = 0;
        for (int c : coverage) total += c;
        return total;
    }
    // The box (y down) of the texels above `threshold`.
    Rect ink(int threshold = 32) const {
        // The bounds start inside out, so the first texel above the threshold sets all four. If x1
        // is still -1 afterwards, there was none.
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (coverage[std::size_t(y * w + x)] > threshold)
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        if (x1 < 0) return {};
        // Both end texels count: ink from column 3 to 7 is 5 wide and its maxX() is 8. Ink in the
        // last column of a 900-wide box therefore gives exactly 900.
        return Rect(float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1));
    }
};

class LabelTest : public widgets_test::WidgetTest {
protected:
    // Shows the label for one frame and takes it out again, so labels can be read one after
    // another at the same spot. Its colour and position stay changed afterwards. The caller keeps
    // its own Ptr, because the scene's hold on the label ends here.
    Drawn drawn(Label& l) {
        l.setTextColor({255, 255, 255, 255});
        const Size box = l.contentSize();
        // The position is the box's centre, so half the box is added to a margin of 20. A 900 x 59
        // box is centred at (470, 49.5), which puts its lower left corner on pixel (20, 20).
        l.setPosition(20 + box.width / 2, 20 + box.height / 2);
        scene_->addChild(Ptr<Node>(&l));
        frames(1);
        l.removeFromParent();
        Drawn d{int(box.width), int(box.height), {}};
        // Screen y points up, so the box's top row is read first: for a height of 59 that is y =
        // 20 + 59 - 1 = 78. White over black has equal channels, so red alone gives the coverage.
        for (int y = 0; y < d.h; ++y)
            for (int x = 0; x < d.w; ++x) d.coverage.push_back(at(20 + x, 20 + d.h - 1 - y).r);
        return d;
    }
};

}  // namespace

TEST_F(LabelTest, LongTextShrinksIntoItsBoxShortTextKeepsItsSize) {
    useGl();
    auto wide = hintLabel(kLongText);
    EXPECT_EQ(wide->contentSize(), Size(900, 59));
    EXPECT_LT(wide->shrinkFactor(), 0.9f);
    ASSERT_NE(wide->texture(), nullptr);
    const Rect ink = drawn(*wide).ink();
    EXPECT_GE(ink.minX(), 0);
    EXPECT_LE(ink.maxX(), 900);
    EXPECT_GT(ink.maxX(), 850) << "shrunk just enough to fill the width";
    EXPECT_LE(ink.maxY(), 59);

    auto same = Label::create(kLongText, "MyriadPro-Bold.otf", 56);
    EXPECT_GT(same->contentSize().width, 900) << "without a box the text keeps its natural width";

    // Ascenders and descenders at full size fit the 59-point box, none of them cut off.
    auto shortOne = hintLabel("Apply Yellow Sauce");
    EXPECT_FLOAT_EQ(shortOne->shrinkFactor(), 1.0f);
    auto unboxed = Label::create("Apply Yellow Sauce", "MyriadPro-Bold.otf", 56);
    const Drawn shortDrawn = drawn(*shortOne), unboxedDrawn = drawn(*unboxed);
    // Cutting off any part of the strokes would lose coverage, so nearly equal sums show that the
    // boxed text is whole.
    EXPECT_NEAR(double(shortDrawn.sum()), double(unboxedDrawn.sum()), 0.01 * double(unboxedDrawn.sum()));
    EXPECT_GT(shortDrawn.ink().size.height, 50);

    auto noShrink = hintLabel(kLongText);
    // The factor is asked for with no frame in between, so the change of overflow has to take
    // effect when it is read.
    noShrink->setOverflow(Overflow::None);
    EXPECT_FLOAT_EQ(noShrink->shrinkFactor(), 1.0f);
    EXPECT_EQ(noShrink->contentSize(), Size(900, 59)) << "clipped to the box, never spilling";
}

// Every label draws from the one glyph page: three labels are one draw call. A page too
// full for a new text starts afresh; labels laid out before keep drawing from theirs.
TEST_F(LabelTest, LabelsShareOneGlyphPageThatStartsAfreshWhenFull) {
    useGl();
    std::vector<Ptr<Label>> labels;
    for (const char* text : {"Add Flour", "Turn On The Stove", "Good Job"}) {
        labels.push_back(Label::create(text, "MyriadPro-Bold.otf", 40));
        labels.back()->setPosition(568, 100 + 150 * float(labels.size()));
        scene_->addChild(labels.back());
    }
    EXPECT_EQ(labels[0]->texture(), labels[2]->texture());
    frames(1);
    EXPECT_EQ(renderer_->drawCallsLastFrame(), 1u);
    // With these out of the scene, drawn() below reads one label alone over the black window.
    for (auto& l : labels) l->removeFromParent();

    // Taken while the first page is still in use, to compare with the same label after the page
    // has changed.
    const Drawn before = drawn(*labels[0]);
    // The number at the end makes each text a new one. The loop stops at the first label that gets
    // another texture; the limit of 40 turns a page that never changes into a failure below
    // instead of an endless loop.
    for (int i = 0; i < 40 && labels.back()->texture() == labels[0]->texture(); ++i)
        labels.push_back(hintLabel(kLongText + std::to_string(i)));
    ASSERT_NE(labels.back()->texture(), labels[0]->texture()) << "the page should have started afresh";
    EXPECT_EQ(drawn(*labels[0]).coverage, before.coverage) << "an old label keeps its glyphs";
    EXPECT_GT(drawn(*labels.back()).ink().size.width, 850) << "a new one draws from the new page";
}

TEST_F(LabelTest, AlignsInsideItsBox) {
    struct Case {
        HAlign h;
        VAlign v;
    };
    // Each horizontal alignment comes twice and each vertical one at least once, in different
    // pairs, so mixing up the two axes would show.
    const Case cases[] = {{HAlign::Left, VAlign::Top},     {HAlign::Center, VAlign::Center},
                          {HAlign::Right, VAlign::Bottom}, {HAlign::Left, VAlign::Bottom},
                          {HAlign::Right, VAlign::Top},    {HAlign::Center, VAlign::Top}};
    const float boxW = 400, boxH = 200;
    useGl();
    for (const Case& c : cases) {
        auto l = Label::create("Good Job", "MyriadPro-Bold.otf", 40);
        l->setDimensions(boxW, boxH);
        l->setAlignment(c.h, c.v);
        ASSERT_NE(l->texture(), nullptr);
        const Rect ink = drawn(*l).ink();  // y down
        SCOPED_TRACE(testing::Message() << "h=" << int(c.h) << " v=" << int(c.v) << " ink " << ink.minX() << ","
                                        << ink.minY() << " " << ink.size.width << "x" << ink.size.height);
        switch (c.h) {
            case HAlign::Left: EXPECT_LT(ink.minX(), 6); break;
            case HAlign::Center: EXPECT_NEAR(ink.midX(), boxW / 2, 4); break;
            case HAlign::Right: EXPECT_GT(ink.maxX(), boxW - 6); break;
        }
        // Rows run down here, so text at the top has a small minY(). The limits are looser than
        // the horizontal ones because a line also has room for ascenders and descenders that these
        // letters do not fill.
        switch (c.v) {
            case VAlign::Top: EXPECT_LT(ink.minY(), 15); break;
            case VAlign::Center: EXPECT_NEAR(ink.midY(), boxH / 2, 8); break;
            case VAlign::Bottom: EXPECT_GT(ink.maxY(), boxH - 15); break;
        }
    }
}

TEST_F(LabelTest, AliasUsedSilentlyMissingFontFallsBackWithOneWarning) {
    auto aliased = Label::create("Home", "MyriadPro-Bold.otf", 30);
    EXPECT_EQ(aliased->fontPath(), (assets_ / "Comfortaa-Bold.ttf").string());
    EXPECT_EQ(trace_.logsMentioning("MyriadPro-Bold.otf"), 0);

    auto a = Label::create("Next", "Nowhere-Sans.otf", 30);
    // A second label with the same unknown name shows that the warning comes once for the font,
    // not once for each label.
    auto b = Label::create("Again", "Nowhere-Sans.otf", 30);
    EXPECT_EQ(a->fontPath(), (assets_ / "Comfortaa-Bold.ttf").string());
    EXPECT_EQ(b->fontPath(), a->fontPath());
    EXPECT_NE(a->texture(), nullptr) << "drawn in the default font";
    EXPECT_EQ(trace_.logsMentioning("Nowhere-Sans.otf"), 1);

    auto direct = Label::create("Home", "Comfortaa-Bold.ttf", 30);
    EXPECT_EQ(direct->fontPath(), (assets_ / "Comfortaa-Bold.ttf").string());
}

TEST_F(LabelTest, NoFontAtAllOrABrokenFontDrawsNothingAndKeepsItsBox) {
    // The file put into the folder is not a font, so the alias that resolved silently in the test
    // above has nothing to lead to and is warned about.
    restartWith([](const std::filesystem::path& dir) { std::ofstream(dir / "broken.ttf") << "this is not a font"; });
    auto none = Label::create("Good Job", "MyriadPro-Bold.otf", 56);
    none->setDimensions(900, 59);
    EXPECT_EQ(none->texture(), nullptr);
    EXPECT_EQ(none->contentSize(), Size(900, 59));
    EXPECT_EQ(none->string(), "Good Job");
    EXPECT_EQ(trace_.logsMentioning("MyriadPro-Bold.otf"), 1);

    auto broken = Label::create("Good Job", "broken.ttf", 56);
    EXPECT_EQ(broken->texture(), nullptr);
    EXPECT_EQ(trace_.logsMentioning("broken.ttf"), 1);
    // Creating the label is not enough: updating and drawing must also cope with a null texture.
    scene_->addChild(broken);
    frames(2);  // draws and updates without a font
}

// Started again in the same process, the engine reads fonts anew: the font that was broken
// is mended now, and the one still missing is warned of again in the new run's log.
TEST_F(LabelTest, AStartAgainForgetsWhatTheLastRunLearntOfFonts) {
    std::ofstream(assets_ / "late.ttf") << "this is not a font yet";
    EXPECT_EQ(Label::create("Hi", "late.ttf", 30)->texture(), nullptr);
    Label::create("Hi", "Nowhere-Sans.otf", 30);
    std::filesystem::copy_file(assets_ / "Comfortaa-Bold.ttf", assets_ / "late.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(Label::create("Hi", "late.ttf", 30)->texture(), nullptr) << "a failed face is kept within a run";

    startDirector(assets_);
    EXPECT_NE(Label::create("Hi", "late.ttf", 30)->texture(), nullptr);
    Label::create("Hi", "Nowhere-Sans.otf", 30);
    EXPECT_EQ(trace_.logsMentioning("Nowhere-Sans.otf"), 1) << ::testing::PrintToString(trace_.logs());
}

TEST_F(LabelTest, TraceGivesTheWorldPositionWhereTheLabelIsMade) {
    auto holder = Node::create();
    holder->setPosition(100, 50);
    scene_->addChild(holder);
    auto l = hintLabel("Decorat Hot Dog");
    l->setPosition(468, 270);
    holder->addChild(l, 2);
    // Written at once: a slide started right after must not move the reported place.
    l->runAction(moveBy(0.8f, {900, 0}));
    auto events = trace_.of("label");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].fields["text"], "Decorat Hot Dog");
    EXPECT_FLOAT_EQ(events[0].fields["x"].get<float>(), 568);
    EXPECT_FLOAT_EQ(events[0].fields["y"].get<float>(), 320);

    l->setString("Tap To Eat");
    l->removeFromParent();
    holder->addChild(l);
    frames(2);
    EXPECT_EQ(trace_.of("label").size(), 1u) << "one event per label";

    const nlohmann::json dump = dumpOf(*l);
    EXPECT_EQ(dump["type"], "Label");
    EXPECT_EQ(dump["text"], "Tap To Eat");
    EXPECT_FALSE(dump.contains("image"));

    // On a scene still being made, the label is written when the scene starts, where it
    // stands by then.
    auto next = Scene::create();
    auto later = hintLabel("Decorat Hot Dog");
    next->addChild(later);
    later->setPosition(300, 200);
    EXPECT_EQ(trace_.of("label").size(), 1u);
    director().replaceScene(next);
    frames(1);
    events = trace_.of("label");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FLOAT_EQ(events[1].fields["x"].get<float>(), 300);
    EXPECT_FLOAT_EQ(events[1].fields["y"].get<float>(), 200);
}

TEST_F(LabelTest, DrawnInItsColourOverItsShadowWithinTheBox) {
    useGl();
    // White covers the whole window, so whatever is not white must be the text or its shadow.
    auto bg = Sprite::create(picture("white.png", 1136, 640, {255, 255, 255, 255}));
    bg->setPosition(568, 320);
    scene_->addChild(bg);
    auto l = hintLabel(kLongText);
    l->setTextColor({255, 0, 0, 255});
    scene_->addChild(l, 2);
    l->setPosition(568, 320);
    frames(1);

    const Rect ink = inkBox({255, 255, 255, 255});
    // The box spans x 118..1018 and y 290.5..349.5; the shadow may reach 2 points past
    // its right and bottom edges.
    EXPECT_GE(ink.minX(), 118);
    EXPECT_LE(ink.maxX(), 1018 + 2);
    // The box's lower edge at 290.5 falls in pixel row 290, and the shadow's offset of -2 can
    // reach two rows below that. The upper edge at 349.5 falls in row 349, whose far side is 350.
    EXPECT_GE(ink.minY(), 290 - 2);
    EXPECT_LE(ink.maxY(), 350);
    EXPECT_GT(ink.size.width, 850);

    int red = 0, dark = 0;
    for (int y = 290; y < 351; ++y)
        for (int x = 118; x < 1021; ++x) {
            const Rgba c = at(x, y);
            // Only nearly pure red and nearly black pixels count; the lighter blends at the edges
            // of the strokes belong to neither.
            if (c.r > 200 && c.g < 60 && c.b < 60) ++red;
            if (c.r < 60 && c.g < 60 && c.b < 60) ++dark;
        }
    EXPECT_GT(red, 1000) << "the text in its colour";
    EXPECT_GT(dark, 100) << "the black shadow shows below and right of the strokes";
}

// On a screen of two pixels per point the host sets a content scale of 2: the glyphs are
// rendered at that scale, so the text sits where it did, as large, with crisper edges than
// the same text stretched; the label's box and layout stay in points.
TEST_F(LabelTest, ContentScaleRendersTheGlyphsAtTheScaleShown) {
    std::string error;
    auto gl = hdk::egl::HeadlessGl::create(2 * kW, 2 * kH, error);
    if (!gl) GTEST_SKIP() << "no headless GL (" << error << ")";
    auto renderer = makeGlRenderer(Size(2 * kW, 2 * kH), Size(kW, kH));
    director().setRenderer(renderer.get());
    auto l = hintLabel("Add Flour and Water");
    l->setTextColor({255, 255, 255, 255});
    l->setPosition(568, 320);
    scene_->addChild(l);
    struct Seen {
        Rect ink;
        double soft;  // edge pixels (partly covered) per inked pixel
    };
    auto seen = [&] {
        frames(1);
        const std::vector<std::uint8_t> px = renderer->readPixels();
        int x0 = 2 * kW, y0 = 2 * kH, x1 = -1, y1 = -1, inked = 0, partial = 0;
        for (int y = 0; y < 2 * kH; ++y)
            for (int x = 0; x < 2 * kW; ++x) {
                const int r = px[(std::size_t(y) * 2 * kW + std::size_t(x)) * 4];
                if (r <= 32) continue;
                ++inked;
                if (r < 224) ++partial;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        return Seen{Rect(float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1)), double(partial) / inked};
    };
    const Seen stretched = seen();
    director().setContentScale(2);
    const Seen sharp = seen();
    director().setRenderer(nullptr);

    EXPECT_EQ(l->contentSize(), Size(900, 59));
    EXPECT_NEAR(sharp.ink.minX(), stretched.ink.minX(), 3);
    EXPECT_NEAR(sharp.ink.minY(), stretched.ink.minY(), 3);
    EXPECT_NEAR(sharp.ink.size.width, stretched.ink.size.width, 4);
    EXPECT_NEAR(sharp.ink.size.height, stretched.ink.size.height, 4);
    EXPECT_LT(sharp.soft, 0.7 * stretched.soft) << "stretched " << stretched.soft << ", rendered at 2: " << sharp.soft;
}
