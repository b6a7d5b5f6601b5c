// The shared presentation helpers on simulated time, with real pictures, font, particle
// descriptions and the recording audio player.
#include "common/Helpers.hpp"

#include "game_test.hpp"

namespace apptest {
namespace {

using nlohmann::json;

// Each sprite in these tests shows this one picture; CreateSpritePlacesAndScalesUnderItsParent
// checks that it loads as a real texture and not a placeholder.
constexpr const char* kPicture = "zone_loading_bg.png";

class Helpers : public GameTest {
protected:
    // The base set-up goes first; after it, layer_ belongs to a running scene, so a test body can
    // call the helpers straight away.
    void SetUp() override {
        GameTest::SetUp();
        layer_ = runEmptyScene();
    }
    e2d::Sprite* sprite(e2d::Vec2 at) { return createSprite(layer_, kPicture, at, 1, 1, 1); }
    // File names of the effects started so far, with their start times.
    std::vector<std::pair<std::string, double>> effects() const {
        std::vector<std::pair<std::string, double>> out;
        for (const TraceEvent& e : trace_.only({"effect"})) {
            // Reading the list also checks that no helper started a looping effect. EXPECT rather
            // than ASSERT lets the list fill up even after a failure.
            EXPECT_EQ(e.fields["loop"], false) << e.fields["file"];
            out.emplace_back(e.fields["file"].get<std::string>(), e.t);
        }
        return out;
    }
    e2d::Layer* layer_ = nullptr;
};

// Actions start on the tick after they are run, so times may be one frame late.
#define EXPECT_AT_TIME(t, expected) EXPECT_NEAR((t), (expected), 1.5 * kFrame)

// Each TEST_P below runs once per side, with the expected x chosen from the parameter.
class Slide : public Helpers, public ::testing::WithParamInterface<Side> {};

TEST_P(Slide, ExitThenEntryComesBackToItsPlaceWithSoundAndStars) {
    const Side type = GetParam();
    const e2d::Vec2 home{300, 200};
    e2d::Sprite* node = sprite(home);
    commonExitEffect(node, type);
    // Checked before any frame passes, so the exit must set the position directly and not through
    // an action. The shift is 900 either way: 300 + 900 = 1200 on the right, 300 - 900 = -600 on
    // the left.
    EXPECT_EQ(node->position(), e2d::Vec2(type == Side::Right ? 1200.0f : -600.0f, 200)) << "at once";
    commonEntryEffect(node, type);

    wait(0.5);
    // Half a second in, only the entry sound due at 0.1 s may have started; the stars and their
    // sound wait for the end of the slide.
    ASSERT_EQ(effects().size(), 1u);
    EXPECT_EQ(effects()[0].first, "entry_sfx.mp3");
    EXPECT_AT_TIME(effects()[0].second, 0.1);
    EXPECT_TRUE(trace_.only({"particle"}).empty());

    // This brings the total to 1.1 s, when the slide ends, plus two frames of slack for actions
    // that start a tick late.
    wait(0.6 + 2 * kFrame);
    EXPECT_NEAR(node->position().x, home.x, 1e-3);
    EXPECT_EQ(node->position().y, home.y);
    ASSERT_EQ(effects().size(), 2u);
    EXPECT_EQ(effects()[1].first, "particle 1.mp3");
    EXPECT_AT_TIME(effects()[1].second, 1.1);
    const auto particles = trace_.only({"particle"});
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(particles[0].fields["file"], "New_Event_Complete.plist");
    EXPECT_NEAR(particles[0].fields["x"].get<double>(), home.x, 1e-3);
    EXPECT_NEAR(particles[0].fields["y"].get<double>(), home.y, 1e-3);
    // The stars hang on the layer, the node's parent, with z-order 1000, which puts them above
    // siblings of lower order.
    ASSERT_FALSE(layer_->children().empty());
    EXPECT_EQ(layer_->children().back()->localZOrder(), 1000);
}

TEST_P(Slide, ExitWithEffectSlidesOutSilentlyAndHides) {
    const Side type = GetParam();
    e2d::Sprite* node = sprite({300, 200});
    commonExitWithEffect(node, type);
    // The slide out ends at about 1.1 s, so at 1.0 s the node must still show; hiding it early
    // would cut the movement short.
    wait(1.0);
    EXPECT_TRUE(node->isVisible()) << "still sliding";
    wait(0.1 + 2 * kFrame);
    EXPECT_FALSE(node->isVisible());
    // The node stays where the slide left it, the same 900 away as with commonExitEffect, and is
    // not put back when hidden.
    EXPECT_NEAR(node->position().x, type == Side::Right ? 1200 : -600, 1e-3);
    EXPECT_TRUE(effects().empty());
}

// The last argument names the cases Right and Left, so a failure tells the side and not just an
// index.
INSTANTIATE_TEST_SUITE_P(Sides, Slide, ::testing::Values(Side::Right, Side::Left),
                         [](const auto& info) { return info.param == Side::Right ? "Right" : "Left"; });

TEST_F(Helpers, SlidesIgnoreOtherTypesAndNullNodes) {
    e2d::Sprite* node = sprite({300, 200});
    // None of these numbers is a side the helpers act on, so each call must return without
    // touching the node.
    for (int number : {0, 3, -1}) {
        const auto type = static_cast<Side>(number);
        commonEntryEffect(node, type);
        commonExitWithEffect(node, type);
        commonExitEffect(node, type);
    }
    // Null nodes go in with valid sides, so that the check of the type cannot hide a missing check
    // of the node.
    for (Side type : {Side::Right, Side::Left}) {
        commonEntryEffect(nullptr, type);
        commonExitWithEffect(nullptr, type);
        commonExitEffect(nullptr, type);
    }
    // Counted before the wait, because an action that ended within the two seconds would no longer
    // show. The wait then catches anything that was merely delayed.
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    wait(2);
    EXPECT_EQ(node->position(), e2d::Vec2(300, 200));
    EXPECT_TRUE(node->isVisible());
    EXPECT_TRUE(effects().empty());
    EXPECT_TRUE(trace_.only({"particle"}).empty());
}

TEST_F(Helpers, BowlPoursAndLeavesWhileTheCallerWaits) {
    e2d::Sprite* bowl = sprite({900, 150});
    e2d::Sprite* content = createSprite(bowl, kPicture, {30, 40}, 1, 1, 1);
    e2d::Sprite* target = sprite({500, 300});
    // The target starts at scale 0, so the scale of 1 checked later can only come from the pop.
    target->setScale(0);

    // The result is how many seconds the caller should wait. At 4.2 it exceeds the 3.9 or so after
    // which the bowl is hidden, so a caller that waits that long finds the chain finished.
    EXPECT_FLOAT_EQ(CommonBowlEffect(bowl, content, target, {520, 420}, {900, 250}), 4.2f);
    EXPECT_EQ(bowl->anchorPoint(), e2d::Vec2(0.5f, 0));
    EXPECT_TRUE(effects().empty()) << "nothing happens before the first frame";

    wait(0.8 + kFrame);
    // The bowl stops 100 below the first point passed: 420 - 100 = 320.
    EXPECT_NEAR(bowl->position().x, 520, 1e-3);
    EXPECT_NEAR(bowl->position().y, 320, 1e-3);

    wait(1.5);  // 2.3 s: the content has run out, the target popped with a sound and stars
    EXPECT_FALSE(content->isVisible());
    // Only a lower bound here, to guard the indexing; the exact count of two is checked once the
    // chain is over.
    ASSERT_GE(effects().size(), 2u);
    // This is not the file the PutSound() helper plays, which is "common put.mp3" in
    // SoundsAndCelebrations.
    EXPECT_EQ(effects()[0].first, "PutSound.mp3");
    EXPECT_AT_TIME(effects()[0].second, 2.2);
    EXPECT_EQ(effects()[1].first, "particle 1.mp3");
    const TraceEvent* stars = trace_.find("particle", "file", "starSuccess.plist");
    ASSERT_NE(stars, nullptr);
    // The stars appear at (568, 320), not at the target's own (500, 300).
    EXPECT_EQ(stars->fields["x"], 568);
    EXPECT_EQ(stars->fields["y"], 320);

    wait(1.5);  // 3.8 s: the bowl is sliding away
    EXPECT_TRUE(bowl->isVisible());
    EXPECT_FLOAT_EQ(target->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(target->scaleY(), 1.0f);
    wait(0.1 + 3 * kFrame);
    EXPECT_FALSE(bowl->isVisible()) << "hidden about 3.9 s after the call";
    // The bowl ends 900 to the right of its starting x and back at its starting height of 150.
    EXPECT_NEAR(bowl->position().x, 1800, 1e-3);
    EXPECT_NEAR(bowl->position().y, 150, 1e-3);
    EXPECT_EQ(effects().size(), 2u);
}

TEST_F(Helpers, BowlChainStopsWhenItsPiecesAreGone) {
    e2d::Sprite* bowl = sprite({900, 150});
    e2d::Sprite* content = createSprite(bowl, kPicture, {30, 40}, 1, 1, 1);
    e2d::Sprite* target = sprite({500, 300});
    CommonBowlEffect(bowl, content, target, {520, 420}, {900, 250});
    wait(0.5);
    // The target goes at 0.5 s, well before its pop at about 2.2 s, so the later steps must notice
    // that it is gone instead of using it.
    target->removeFromParent();
    // In all 4.5 s pass, more than the 4.2 s of the full chain, so a missing star sound is not
    // just late.
    wait(4);
    EXPECT_FALSE(content->isVisible()) << "the pour itself goes on";
    ASSERT_EQ(effects().size(), 1u);
    EXPECT_EQ(effects()[0].first, "PutSound.mp3");
    EXPECT_TRUE(trace_.only({"particle"}).empty());
}

TEST_F(Helpers, JallyEffectPopsANodeFromScaleZeroToOneAndCutsOffOtherActions) {
    e2d::Sprite* node = sprite({300, 200});
    node->setScale(0);
    // The move lasts 2 s, so it is still running when JallyEffect is called at 0.5 s and has to be
    // stopped by it.
    node->runAction(e2d::moveBy(2, {500, 0}));
    wait(0.5);
    const e2d::Vec2 stopped = node->position();
    JallyEffect(node);
    // The scale overshoots to about 1.2 before it settles at exactly 1, some 1.2 s after the call.
    wait(0.8 + kFrame);
    EXPECT_NEAR(node->scaleX(), 1.2f, 0.02f) << "the wobble is under way";
    wait(0.4 + kFrame);
    EXPECT_FLOAT_EQ(node->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(node->scaleY(), 1.0f);
    // Left running, the move at 250 per second would have carried the node about 300 further in
    // these 1.2 s.
    EXPECT_EQ(node->position(), stopped);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(Helpers, TapEffectPulsesUpAndBack) {
    e2d::Sprite* node = sprite({300, 200});
    TapEffect(node);
    // The pulse takes 0.2 s up to 1.1 and 0.2 s back, so the two waits look at its peak and its
    // end.
    wait(0.2 + kFrame);
    EXPECT_NEAR(node->scale(), 1.1f, 0.01f);
    wait(0.2 + kFrame);
    EXPECT_FLOAT_EQ(node->scale(), 1.0f);
}

TEST_F(Helpers, SoundsAndCelebrations) {
    TapSound();
    PutSound();
    playSound("Cutting.mp3");
    // The flag picks both picture and sound: true gives PhaseCompleteParticle.plist with
    // PARTICLE.mp3, false gives New_Event_Complete.plist with "particle 1.mp3".
    setParticle(layer_, {100, 50}, true);
    setParticle(layer_, {700, 400}, false);
    wait(kFrame);
    std::vector<std::string> files;
    for (const auto& [file, t] : effects()) files.push_back(file);
    EXPECT_EQ(files, (std::vector<std::string>{"tap sound.mp3", "common put.mp3", "Cutting.mp3", "PARTICLE.mp3",
                                               "particle 1.mp3"}));
    const auto particles = trace_.only({"particle"});
    ASSERT_EQ(particles.size(), 2u);
    EXPECT_EQ(particles[0].fields, (json{{"file", "PhaseCompleteParticle.plist"}, {"x", 100}, {"y", 50}}));
    EXPECT_EQ(particles[1].fields, (json{{"file", "New_Event_Complete.plist"}, {"x", 700}, {"y", 400}}));
    // No sprite was made in this test, so the layer's children are just the celebrations.
    for (const auto& child : layer_->children()) EXPECT_EQ(child->localZOrder(), 1000);
}

TEST_F(Helpers, CreateSpritePlacesAndScalesUnderItsParent) {
    // The numbers after the position are z-order, x scale and y scale; three different values
    // expose any swap.
    e2d::Sprite* s = createSprite(layer_, kPicture, {10, 20}, -1, 0.5f, 2.0f);
    EXPECT_EQ(s->parent(), layer_);
    EXPECT_EQ(s->localZOrder(), -1);
    EXPECT_EQ(s->position(), e2d::Vec2(10, 20));
    EXPECT_EQ(s->scaleX(), 0.5f);
    EXPECT_EQ(s->scaleY(), 2.0f);
    EXPECT_EQ(s->file(), kPicture);
    EXPECT_FALSE(s->texture()->isPlaceholder());
}

TEST_F(Helpers, LabelsKeepTheirBoxAndShrinkLongTexts) {
    e2d::Label* shortText = createLable(layer_, "Pour the oil", {568, 580});
    e2d::Label* longText = createLable(
        layer_, "Drag every single piece of the sliced onion, tomato and pepper into the hot pan now", {568, 500});
    // Box and nominal font size must not depend on the text; a long text is fitted through
    // shrinkFactor() alone.
    for (e2d::Label* l : {shortText, longText}) {
        EXPECT_EQ(l->contentSize(), e2d::Size(900, 59));
        EXPECT_EQ(l->fontSize(), 56);
        EXPECT_EQ(l->localZOrder(), 2);
        EXPECT_EQ(l->textColor(), (e2d::Color4B{255, 255, 255, 255}));
        EXPECT_FALSE(l->fontPath().empty()) << "the font resolves";
    }
    EXPECT_EQ(shortText->shrinkFactor(), 1.0f);
    // The long text must shrink, yet stay above 0.3 of its size.
    EXPECT_LT(longText->shrinkFactor(), 1.0f);
    EXPECT_GT(longText->shrinkFactor(), 0.3f);
    wait(kFrame);
    const TraceEvent* label = trace_.find("label", "text", "Pour the oil");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->fields["x"], 568);
    EXPECT_EQ(label->fields["y"], 580);
}

}  // namespace
}  // namespace apptest
