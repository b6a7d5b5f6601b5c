// Buttons and scroll views driven by real touch input through the director.
#include <cmath>

#include "widgets_fixture.hpp"

using namespace e2d;
using widgets_test::Rgba;

namespace {

// Supplies the pictures, a button that records what it reports, and a three-page strip. Tests send
// touches through the fixture, then read phases_ and senders_ or the strip's offset to see who
// answered.
class UiTest : public widgets_test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The 100 x 60 size sets the hit boxes used below: an unscaled button reaches 50 points
        // left and right of its position and 30 points up and down.
        picture("btn.png", 100, 60, {200, 120, 40, 255});
        picture("btn_down.png", 100, 60, {120, 60, 20, 255});
        // As large as one page of the strip, and larger than the 300 x 200 view of the clipping
        // test, so it spills over when not clipped.
        picture("page.png", 1136, 640, {40, 160, 40, 255});
    }
    // A button at (x, y) recording the phases it reports.
    Ptr<Button> button(Node* parent, Vec2 at, const std::string& pressed = "btn_down.png") {
        auto b = Button::create("btn.png", pressed);
        parent->addChild(b);
        b->setPosition(at);
        // Each report adds one entry to both vectors, so equal indexes describe the same report. A
        // test that clears just one of them loses that pairing and should look only at back() or
        // at a single vector.
        b->setHandler([this](Button* sender, TouchPhase p) {
            phases_.push_back(p);
            senders_.push_back(sender);
        });
        return b;
    }
    // The level strip: 3 pages of 1136 in a 1136 x 640 horizontal view with bounce.
    Ptr<ScrollView> strip() {
        auto sv = ScrollView::create();
        sv->setDirection(ScrollDirection::Horizontal);
        sv->setViewSize(Size(1136, 640));
        // Content 3408 wide in a view of 1136 leaves 2272 points of travel: the container's x is 0
        // at the left end and -2272 at the right end.
        sv->setInnerContainerSize(Size(3408, 640));
        sv->setBounceEnabled(true);
        // Z-order 15 puts the strip above buttons added to the scene with the default order, so
        // tests that need a button over it raise that button to 20.
        scene_->addChild(sv, 15);
        return sv;
    }
    // The scroll offset as the container's x: it falls as the content moves left, and it goes
    // above 0 only when pulled past the left end.
    float stripX(const ScrollView& sv) const { return sv.innerContainer()->position().x; }

    std::vector<TouchPhase> phases_;
    std::vector<Button*> senders_;
};

using P = TouchPhase;

}  // namespace

TEST_F(UiTest, ButtonReportsPhasesEndedOnlyForAReleaseInside) {
    struct Case {
        const char* name;
        std::function<void(UiTest&)> touches;
        std::vector<P> expected;
    };
    // The button covers x 518..618, y 290..350.
    const Case cases[] = {
        {"tap",
         [](UiTest& t) {
             t.down(568, 320);
             t.up(568, 320);
         },
         {P::Began, P::Ended}},
        {"move inside",
         [](UiTest& t) {
             t.down(530, 300);
             t.move(600, 340);
             t.up(600, 340);
         },
         {P::Began, P::Moved, P::Ended}},
        {"release outside",
         [](UiTest& t) {
             t.down(568, 320);
             // Leaving the button reports Moved, not Cancelled; the outcome is decided by where
             // the finger lifts. That is why the next case, which comes back in, can still end
             // normally.
             t.move(700, 320);
             t.up(700, 320);
         },
         {P::Began, P::Moved, P::Cancelled}},
        {"out and back in",
         [](UiTest& t) {
             t.down(568, 320);
             t.move(700, 320);
             t.move(570, 321);
             t.up(570, 321);
         },
         {P::Began, P::Moved, P::Moved, P::Ended}},
        {"cancelled",
         [](UiTest& t) {
             t.down(568, 320);
             t.cancel(568, 320);
         },
         {P::Began, P::Cancelled}},
        {"begins outside",
         [](UiTest& t) {
             // The touch belongs to whatever it began on, so sliding onto the button and lifting
             // there reports nothing.
             t.down(400, 320);
             t.move(568, 320);
             t.up(568, 320);
         },
         {}},
        {"edge counts",
         [](UiTest& t) {
             // Goes down on one corner and up on the opposite one: 568 - 50, 320 - 30 and then 568
             // + 50, 320 + 30. Both count as inside, so the bounds are inclusive.
             t.down(518, 290);
             t.up(618, 350);
         },
         {P::Began, P::Ended}},
    };
    auto b = button(scene_.get(), {568, 320});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the phases are emptied between cases; the senders pile up so that they can be
        // checked once after the loop.
        phases_.clear();
        c.touches(*this);
        EXPECT_EQ(phases_, c.expected);
        // One button serves all the cases, so a press left hanging by one of them would carry over
        // into the next.
        EXPECT_FALSE(b->isHighlighted());
    }
    ASSERT_FALSE(senders_.empty());
    EXPECT_EQ(senders_.front(), b.get());
}

TEST_F(UiTest, DisabledHiddenOrHiddenParentButtonsIgnoreTouches) {
    struct Case {
        const char* name;
        std::function<void(Button&, Node&)> make;
    };
    const Case cases[] = {
        {"disabled", [](Button& b, Node&) { b.setEnabled(false); }},
        {"invisible", [](Button& b, Node&) { b.setVisible(false); }},
        {"invisible parent", [](Button&, Node& holder) { holder.setVisible(false); }},
        {"removed", [](Button& b, Node&) { b.removeFromParent(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The holder stays at the origin, so the button's position inside it is also its world
        // position and the touch at (568, 320) would hit it if it were listening.
        auto holder = Node::create();
        scene_->addChild(holder);
        auto b = button(holder.get(), {568, 320});
        c.make(*b, *holder);
        phases_.clear();
        down(568, 320);
        up(568, 320);
        EXPECT_TRUE(phases_.empty());
        // Takes the button away with its holder, so that it cannot answer the touches of a later
        // case or of the faint button below.
        holder->removeFromParent();
    }
    // Opacity does not gate a button: screens read it themselves.
    auto faint = button(scene_.get(), {568, 320});
    faint->setOpacity(0);
    phases_.clear();
    down(568, 320);
    up(568, 320);
    EXPECT_EQ(phases_, (std::vector<P>{P::Began, P::Ended}));
}

TEST_F(UiTest, PressedButtonShowsItsPressedPictureAndZoom) {
    auto b = button(scene_.get(), {568, 320});
    // A scale other than 1 shows that the press zoom multiplies the button's own scale, 0.8 * 1.1
    // = 0.88, and that a release returns to 0.8 rather than to 1.
    b->setScale(0.8f);
    b->setPressedActionEnabled(true);
    down(568, 320);
    EXPECT_TRUE(b->isHighlighted());
    EXPECT_EQ(b->file(), "btn_down.png");
    EXPECT_FLOAT_EQ(b->scaleX(), 0.8f * 1.1f);
    move(800, 320);  // dragged off: back to normal while outside
    EXPECT_FALSE(b->isHighlighted());
    EXPECT_FLOAT_EQ(b->scaleX(), 0.8f);
    move(568, 320);
    EXPECT_TRUE(b->isHighlighted());
    // The finger came back before lifting, so this release comes from a highlighted button and has
    // to undo both the picture and the zoom.
    up(568, 320);
    EXPECT_EQ(b->file(), "btn.png");
    EXPECT_FLOAT_EQ(b->scaleX(), 0.8f);

    auto single = button(scene_.get(), {200, 200}, "");
    down(200, 200);
    EXPECT_EQ(single->file(), "btn.png") << "no pressed picture: the normal one stays";
    up(200, 200);

    const nlohmann::json dump = dumpOf(*b);
    EXPECT_EQ(dump["type"], "Button");
    EXPECT_EQ(dump["image"], "btn.png");
}

// The containers are placed as soon as a size is set: no frame is run here, and the vertical view
// is not even in a scene.
TEST_F(UiTest, ContainersStartAtTheirStartEnd) {
    auto h = strip();
    EXPECT_EQ(h->innerContainer()->position(), Vec2(0, 0));
    auto v = ScrollView::create();
    v->setDirection(ScrollDirection::Vertical);
    v->setViewSize(Size(180, 440));
    v->setInnerContainerSize(Size(180, 650));
    // Y grows upwards, so showing the top end means lining up the container's top with the view's:
    // 440 - 650 = -210.
    EXPECT_EQ(v->innerContainer()->position(), Vec2(0, 440 - 650)) << "top end in view";
    v->setInnerContainerSize(Size(180, 300));
    // The same sum for content shorter than the view, 440 - 300 = 140, leaves the gap below the
    // list instead of above it.
    EXPECT_EQ(v->innerContainer()->position(), Vec2(0, 140)) << "a short list stays at the top";

    const nlohmann::json dump = dumpOf(*h);
    EXPECT_EQ(dump["type"], "ScrollView");
}

TEST_F(UiTest, DragScrollsThenGlidesAndSettlesInRange) {
    auto sv = strip();
    frames(1);
    drag({900, 320}, {600, 320}, 10);  // 300 points left over 10 frames
    const float released = stripX(*sv);
    // Together these bounds let the strip trail the finger's 300 points by less than 50, but not
    // run ahead of it.
    EXPECT_LT(released, -250);
    EXPECT_GE(released, -300);
    EXPECT_TRUE(sv->isScrolling());
    seconds(0.2);
    const float gliding = stripX(*sv);
    EXPECT_LT(gliding, released - 50) << "inertia carries it on";
    seconds(3);
    EXPECT_FALSE(sv->isScrolling());
    const float settled = stripX(*sv);
    seconds(0.5);
    // Compared exactly, because a settled strip must stand still and not creep on by small
    // amounts.
    EXPECT_EQ(stripX(*sv), settled);
    EXPECT_LE(settled, 0);
    EXPECT_GE(settled, -2272);

    // A finger that stops before lifting does not fling.
    down(600, 320);
    // Moves the finger 100 points left at 20 a frame, so there is speed that a fling could pick up
    // if the pause did not cancel it.
    for (int i = 1; i <= 5; ++i) {
        frames(1);
        move(600 - 20.0f * float(i), 320);
    }
    // Holding for 0.3 s before the release is the point of this part: the earlier movement is then
    // too old to count as a fling.
    seconds(0.3);
    up(500, 320);
    const float held = stripX(*sv);
    frames(10);
    EXPECT_EQ(stripX(*sv), held);
}

TEST_F(UiTest, DragPastAnEndBouncesBackOnlyWithBounce) {
    for (bool bounce : {true, false}) {
        SCOPED_TRACE(bounce ? "bounce" : "no bounce");
        auto sv = strip();
        sv->setBounceEnabled(bounce);
        frames(1);
        // Pulls 400 points to the right from the left end, where there is nothing more to show. At
        // half speed that gives an offset of about 200, inside the band checked below.
        drag({300, 320}, {700, 320}, 10);  // pull the left end to the right
        if (bounce) {
            EXPECT_GT(stripX(*sv), 100) << "follows the finger at half speed past the end";
            EXPECT_LT(stripX(*sv), 400);
        } else {
            // Without bounce the offset is held at the end of the range even while the finger goes
            // on moving.
            EXPECT_EQ(stripX(*sv), 0);
        }
        seconds(1.5);
        EXPECT_EQ(stripX(*sv), 0) << "back at the left end exactly";
        EXPECT_FALSE(sv->isScrolling());
        // Each pass builds its own strip, so the old one is removed to keep it from taking the
        // next drag.
        sv->removeFromParent();
    }
}

TEST_F(UiTest, AFingerThatBeginsAgainFreesTheWidgetsItHeld) {
    auto sv = strip();
    auto b = button(sv->innerContainer(), {582, 382});
    auto home = button(scene_.get(), {90, 530});
    home->setLocalZOrder(20);
    frames(1);
    // Finger 0 pulls the strip past its left end and presses home, and neither end comes.
    down(300, 320, 0);
    // Ends 400 points right of where it began, which leaves the strip stretched past its left end
    // with finger 0 still down.
    for (int i = 1; i <= 10; ++i) {
        frames(1);
        move(300 + 40.0f * float(i), 320, 0);
    }
    down(90, 530, 1);
    EXPECT_TRUE(home->isHighlighted());
    // Both fingers begin again: the strip springs back and home is let go, unanswered.
    down(1000, 100, 0);
    // A second down for the same finger with no up between stands for a lost end. The point (1000,
    // 100) is away from both buttons, so neither gets a new press from it.
    down(1000, 100, 1);
    up(1000, 100, 0);
    up(1000, 100, 1);
    EXPECT_FALSE(home->isHighlighted());
    seconds(1.5);
    EXPECT_EQ(stripX(*sv), 0);
    // Both entries come from home. Finger 0 went down at y 320, below the inner button, which
    // starts at y 352, so that button has nothing to report.
    EXPECT_EQ(phases_, (std::vector<P>{P::Began, P::Cancelled}));
    // Both answer again.
    phases_.clear();
    // Starts on the inner button, which therefore reports as well. For that reason the checks on
    // home below look only at the last entries.
    drag({582, 382}, {282, 382}, 10);
    EXPECT_LT(stripX(*sv), -200);
    down(90, 530);
    up(90, 530);
    EXPECT_EQ(senders_.back(), home.get());
    EXPECT_EQ(phases_.back(), P::Ended);
}

TEST_F(UiTest, ScrollToAnEndGlidesSlowingDownAndLandsExactly) {
    auto sv = strip();
    sv->scrollToRight(1.5f);
    seconds(0.75);
    const float half = stripX(*sv);
    // Constant speed would be at -1136 by now; requiring more than three quarters of the way,
    // -1704, shows clearly that the glide is front-loaded.
    EXPECT_LT(half, -2272 * 0.75f) << "more than half the way at half the time: it slows down";
    seconds(0.75);
    EXPECT_EQ(stripX(*sv), -2272) << "at the right end after exactly 1.5 s";
    frames(5);
    EXPECT_EQ(stripX(*sv), -2272);

    sv->scrollToLeft(0);
    // Read with no frame in between, so the jump has to happen inside the call itself.
    EXPECT_EQ(stripX(*sv), 0) << "0 s jumps at once";
    sv->scrollToRight(0);
    // Passing false turns the slowing down off, so half the time covers half the distance: -2272 /
    // 2 = -1136.
    sv->scrollToLeft(1.5f, false);
    seconds(0.75);
    EXPECT_NEAR(stripX(*sv), -1136, 1) << "not attenuated: constant speed";
    seconds(0.75);
    EXPECT_EQ(stripX(*sv), 0);

    auto list = ScrollView::create();
    list->setDirection(ScrollDirection::Vertical);
    list->setViewSize(Size(180, 440));
    list->setInnerContainerSize(Size(180, 650));
    scene_->addChild(list);
    // For a vertical list the bottom end is y 0 and the top end is 440 - 650 = -210, so scrolling
    // to the bottom raises the container.
    list->scrollToBottom(1);
    seconds(1);
    EXPECT_EQ(list->innerContainer()->position().y, 0);
    list->scrollToTop(0.5f);
    seconds(0.5);
    EXPECT_EQ(list->innerContainer()->position().y, -210);
}

// By default a finger stops a glide to an end where it is; a strip told that taps do not
// stop its glides goes on under a tap or a finger held still, and a drag takes over.
TEST_F(UiTest, AGlideToAnEndGoesOnUnderTapsWhenToldTo) {
    struct Case {
        const char* name;
        bool tapsStop;
        std::function<void(UiTest&)> touch;
        float endsAt;  // strip x once it has settled; NAN: where the touch left it
    };
    const Case cases[] = {
        {"tap stops", true,
         [](UiTest& t) {
             t.down(568, 320);
             t.up(568, 320);
         },
         NAN},
        {"tap", false,
         [](UiTest& t) {
             t.down(568, 320);
             t.up(568, 320);
         },
         0},
        {"held still", false,
         [](UiTest& t) {
             t.down(568, 320);
             t.move(572, 321);  // inside the threshold
             // The hold outlasts what is left of the 1.5 s glide, which was 0.3 s old at the
             // touch, so the strip has to arrive with the finger still down.
             t.seconds(1.5);
             t.up(572, 321);
         },
         0},
        {"cancelled", false,
         [](UiTest& t) {
             t.down(568, 320);
             t.cancel(568, 320);
         },
         0},
        {"drag", false,
         [](UiTest& t) {
             t.down(568, 320);
             // Drags 200 points to the left, against the glide, which is moving the content to the
             // right.
             for (int i = 1; i <= 5; ++i) {
                 t.frames(1);
                 t.move(568 - 40.0f * float(i), 320);
             }
             t.seconds(0.5);  // held there, so the release flings nothing
             t.up(368, 320);
         },
         NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sv = strip();
        sv->setTapsStopGlides(c.tapsStop);
        frames(1);
        // Jumps to the far end first so that the glide back has the full 2272 points to cover and
        // is still under way when the touch comes.
        sv->scrollToRight(0);
        sv->scrollToLeft(1.5f);
        seconds(0.3);
        c.touch(*this);
        // Taken right after the touch; for the NAN cases this is where the strip must still be
        // three seconds later.
        const float left = stripX(*sv);
        seconds(3);
        // NaN does not compare equal even to itself, so the marker needs isnan() instead of ==.
        if (std::isnan(c.endsAt)) {
            EXPECT_LT(stripX(*sv), -300) << "stopped short of the left end";
            EXPECT_EQ(stripX(*sv), left) << "and stays where the touch left it";
        } else {
            EXPECT_EQ(stripX(*sv), c.endsAt);
        }
        EXPECT_FALSE(sv->isScrolling());
        sv->removeFromParent();
    }
}

TEST_F(UiTest, ADragThatScrollsNeverTapsAButtonInside) {
    auto sv = strip();
    // The strip rests at offset 0, so inner and world coordinates agree and a touch at (582, 382)
    // lands on the button's middle.
    auto b = button(sv->innerContainer(), {582, 382});
    frames(1);

    // 300 points in 10 steps is 30 a step, enough for the first move to count as a scroll. The
    // button therefore goes straight from Began to Cancelled, with no Moved between.
    drag({582, 382}, {282, 382}, 10);
    EXPECT_EQ(phases_, (std::vector<P>{P::Began, P::Cancelled}))
        << "cancelled by the first move, which went past the threshold";
    EXPECT_LT(stripX(*sv), -200);
    // Lets the glide from the drag die out before the strip is put back, so that it does not
    // disturb the tap below.
    seconds(3);

    // A wobble below the threshold is still a tap.
    sv->scrollToLeft(0);
    phases_.clear();
    down(582, 382);
    move(588, 385);
    up(588, 385);
    EXPECT_EQ(phases_, (std::vector<P>{P::Began, P::Moved, P::Ended}));
    EXPECT_EQ(stripX(*sv), 0);

    // Across the axis a drag does not scroll a horizontal strip, so the tap stands.
    phases_.clear();
    down(582, 382);
    // 18 points up but only 2 along the strip's axis. The point is still inside the button, whose
    // top edge is at y 412, so the release counts as Ended.
    move(584, 400);
    up(584, 400);
    EXPECT_EQ(phases_, (std::vector<P>{P::Began, P::Moved, P::Ended}));
}

TEST_F(UiTest, OnlyTheTopmostButtonUnderATouchAnswersAndScreenListenersHearIt) {
    // A page of the strip under a button on the screen, as the level selection can rest,
    // and a badge on the page's button: one tap, one answer, from the topmost.
    auto sv = strip();
    auto page = button(sv->innerContainer(), {100, 530});
    // A child's position is in its parent's space, so (50, 30) is the middle of the page button
    // and the badge covers it exactly. Both span x 50 to 150, while home spans x 40 to 140 above
    // them.
    auto badge = button(page.get(), {50, 30});
    auto home = button(scene_.get(), {90, 530});
    home->setLocalZOrder(20);
    int heard = 0;
    auto screen = TouchListener::create();
    // Counts the touch and then returns true, which claims it so that onEnded is called as well. A
    // tap therefore adds 2 to heard.
    screen->onBegan = [&](const Touch&) { return ++heard, true; };
    screen->onEnded = [&](const Touch&) { ++heard; };
    scene_->addTouchListener(screen);
    frames(1);

    down(90, 530);
    up(90, 530);
    // Two entries make one answer, Began and Ended, both from home; the badge and the page under
    // the same point stay silent.
    EXPECT_EQ(senders_, (std::vector<Button*>{home.get(), home.get()}));
    EXPECT_EQ(heard, 2);

    senders_.clear();
    // The point (95, 30) in the badge is world (145, 530), 5 points past home's right edge at 140
    // and still on both the badge and the page.
    const Vec2 onBadge = badge->convertToWorldSpace({95, 30});  // clear of home
    down(onBadge.x, onBadge.y);
    up(onBadge.x, onBadge.y);
    EXPECT_EQ(senders_, (std::vector<Button*>{badge.get(), badge.get()})) << "the badge, not the page under it";

    // A button that does not take the touch (disabled) leaves it to the one below.
    senders_.clear();
    home->setEnabled(false);
    down(90, 530);
    up(90, 530);
    EXPECT_EQ(senders_, (std::vector<Button*>{badge.get(), badge.get()}));
    // Three taps at 2 each: the screen listener hears every one, whichever button answers it.
    EXPECT_EQ(heard, 6);
}

TEST_F(UiTest, OnlyTheVisiblePartOfAClippedListCanBeTapped) {
    auto list = ScrollView::create();
    list->setDirection(ScrollDirection::Vertical);
    list->setViewSize(Size(200, 200));
    list->setInnerContainerSize(Size(200, 600));
    list->setPosition(100, 100);
    scene_->addChild(list);
    // The container sits at y -400 (top end in view): the button at inner y 350 is on
    // screen at world y 50, below the view.
    auto hidden = button(list->innerContainer(), {100, 350});
    // With the view at y 100 and the container at -400, inner y 550 is world 100 - 400 + 550 =
    // 250, inside the view's span of 100 to 300.
    auto shown = button(list->innerContainer(), {100, 550});
    frames(1);
    down(200, 250);  // where `shown` is: inner (100, 550) -> world (200, 250)
    up(200, 250);
    EXPECT_EQ(senders_, (std::vector<Button*>{shown.get(), shown.get()}));
    senders_.clear();
    // The middle of the hidden button, world (200, 50). The whole button spans y 20 to 80, under
    // the view's lower edge at 100, so no part of it shows.
    const Vec2 below = hidden->convertToWorldSpace({50, 30});
    down(below.x, below.y);
    up(below.x, below.y);
    EXPECT_TRUE(senders_.empty()) << "outside the view the button cannot be hit";
}

TEST_F(UiTest, ScrollViewClipsItsContentToItsView) {
    useGl();
    auto sv = ScrollView::create();
    sv->setViewSize(Size(300, 200));
    sv->setInnerContainerSize(Size(1136, 640));
    sv->setPosition(200, 100);
    // The bar would add ink of its own, and the box below is meant to measure nothing but the
    // page.
    sv->setScrollBarEnabled(false);
    scene_->addChild(sv);
    auto page = Sprite::create("page.png");
    // With its corner as anchor, the page starts at the container's origin and fills the whole
    // 1136 x 640 content area, so the view's edges alone decide what is seen.
    page->setAnchorPoint({0, 0});
    sv->addItem(page);
    frames(1);
    // Takes its background from the top left corner of the screen, which lies outside the view
    // and, even unclipped, left of the page.
    const Rect ink = inkBox(at(0, 639));
    EXPECT_EQ(ink, Rect(200, 100, 300, 200));
    EXPECT_EQ(at(350, 200), (Rgba{40, 160, 40, 255}));

    sv->setClippingEnabled(false);
    frames(1);
    // The point is far outside the 300 x 200 view but inside the page, which spans x 200 to 1336
    // and y 100 to 740.
    EXPECT_EQ(at(1000, 600), (Rgba{40, 160, 40, 255})) << "unclipped it spills";
}

TEST_F(UiTest, ScrollBarShowsWhileScrollingThenFades) {
    useGl();
    // The strip has no items in it, so the scroll bar is the only thing that can leave ink.
    auto sv = strip();
    frames(1);
    const Rect quiet = inkBox(at(0, 639), 10);
    EXPECT_EQ(quiet.size.width, 0) << "no bar before scrolling";
    sv->scrollToRight(1.0f);
    seconds(0.5);
    const Rect bar = inkBox(at(0, 639), 10);
    // A third of the content is in view, 1136 of 3408, and a bar in that proportion would be about
    // 379 points long; the check asks for a little less.
    EXPECT_GT(bar.size.width, 300);
    EXPECT_LT(bar.size.height, 12);
    EXPECT_LT(bar.minY(), 12) << "along the bottom edge";
    // The first half second finishes the 1 s scroll, which leaves 1.5 s for the bar to fade away.
    seconds(2);
    EXPECT_EQ(inkBox(at(0, 639), 10).size.width, 0) << "faded out";
}
