// Frying vegetables: the knob, oil, three bowls, the first stirring, salt, the second
// stirring and the knob again.
#include <array>
#include <optional>

#include "app/GameState.hpp"
#include "case_names.hpp"
#include "screens/SettingPenal.hpp"
#include "station_test.hpp"

using namespace e2d;

namespace {

constexpr Vec2 kKnob{329, 201};
constexpr Vec2 kPan{315, 392};
constexpr Vec2 kBottleAt{766, 437};
constexpr Vec2 kShelfAt{762, 379};
constexpr Vec2 kHandAt{303, 395};
// Touch points from which the held item overlaps its target.
constexpr Vec2 kOverPan{450, 500};
// Two touch points from which the spatula covers the stirring point (450, 500).
constexpr Vec2 kStirA{450, 500};
constexpr Vec2 kStirB{452, 502};

class IScreen1Test : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        open("IScreen1");
        knob_ = sprite("OFF.png", kKnob);
        flame_ = sprite("fire1.png", {317, 374});
        hand_ = sprite("round_indication.png", kHandAt);
        ASSERT_TRUE(knob_ && flame_ && hand_);
        wait(1.1);  // the pan has slid in
        pan_ = sprite("UsedPan.png", kPan);
        oil_ = sprite("J_pan_oil.png", kPan);
        red_ = sprite("I_red_capsicum_mix1_0.png", kPan);
        onion_ = sprite("I_onion_mix1_0.png", kPan);
        capsicum_ = sprite("I_capsicum_mix1_0.png", kPan);
        salt_ = sprite("FR3_pan_salt.png", kPan);
        ASSERT_TRUE(pan_ && oil_ && red_ && onion_ && capsicum_ && salt_);
    }

    int taps() const { return int(events("effect", {{"file", "tap sound.mp3"}}).size()); }
    // Counted stirs so far: every counted stir turns the pan's layers by 5 degrees.
    int stirs() const { return int(oil_->rotation() / 5 + 0.5f); }

    // Each of these returns once the next step's item is in place and touches are on.
    void switchOn() {
        tap(kKnob);
        wait(2.3 + kFrame);
    }
    void addOil() {
        drag(kBottleAt, kOverPan, 6);
        wait(4.1 + 1.2 + 1.5 + kFrame);
    }
    void addBowl() {
        drag(kShelfAt, kOverPan, 6);
        wait(4.2 + 1.5 + kFrame);
    }
    void addSalt() {
        drag(kShelfAt, kOverPan, 6);
        wait(3.3 + 1.2 + 1.1 + kFrame);
    }
    void toFirstStirring() {
        switchOn();
        addOil();
        for (int bowl = 0; bowl < 3; ++bowl) addBowl();
        ASSERT_EQ(station().step(), 5);
    }
    // Takes the spatula from the shelf (the finger stays down).
    Sprite* takeSpatula() {
        Sprite* spatula = sprite("spatula.png", kShelfAt);
        EXPECT_TRUE(spatula);
        down(kShelfAt);
        return spatula;
    }
    // `n` counted stirs with the held spatula.
    void stir(int n) {
        for (int i = 0; i < n; ++i) {
            wait(kFrame);
            move(i % 2 ? kStirB : kStirA);
        }
    }
    void toSecondStirring() {
        toFirstStirring();
        takeSpatula();
        stir(200);
        up(kStirA);
        wait(1.2 + 1.1 + kFrame);
        addSalt();
        ASSERT_EQ(station().step(), 7);
    }

    Sprite* knob_ = nullptr;
    Sprite* flame_ = nullptr;
    Sprite* hand_ = nullptr;
    Sprite* pan_ = nullptr;
    Sprite *oil_ = nullptr, *red_ = nullptr, *onion_ = nullptr, *capsicum_ = nullptr, *salt_ = nullptr;
};

// ---- the stove ------------------------------------------------------------------------------

TEST_F(IScreen1Test, StartsAtOnceAndTheStoveStepTakesOnlyTheKnob) {
    EXPECT_EQ(hints(), std::vector<std::string>{"Turn On The Stove"});
    EXPECT_TRUE(station().touchesOn());
    EXPECT_EQ(knob_->tag(), 10);
    EXPECT_FLOAT_EQ(knob_->rotation(), 90);
    EXPECT_FALSE(flame_->isVisible());
    EXPECT_FALSE(hand_->isVisible());

    // Everything but the knob: the items wait off screen, the pan and the stove are not items.
    for (Vec2 p : {kPan, kShelfAt, kBottleAt, Vec2{320, 348}}) drag(p, kOverPan);
    EXPECT_EQ(taps(), 0);
    EXPECT_EQ(station().step(), 0);

    tap(kKnob);
    EXPECT_EQ(taps(), 1);
    EXPECT_EQ(knob_->tag(), 20);
    EXPECT_EQ(knob_->opacity(), 254);
    EXPECT_TRUE(flame_->isVisible());
    EXPECT_FALSE(station().touchesOn());
    wait(0.2 + kFrame);
    EXPECT_FLOAT_EQ(knob_->rotation(), 0);
    wait(1.0);
    EXPECT_EQ(station().step(), 1);
    wait(1.1);
    expectAt(sprite("oil_bottle1.png", kBottleAt), kBottleAt);
    EXPECT_TRUE(station().touchesOn());
    EXPECT_EQ(hints(), (std::vector<std::string>{"Turn On The Stove", "Add Oil"}));
}

// The knob stays in sight but ignores taps from the first tap until the second stirring
// is done; then it switches the stove off and the station is done half a second later.
TEST_F(IScreen1Test, TheKnobIsInertBetweenTheTwoTapsAndTheSecondOneFinishes) {
    auto knobIgnored = [this](const char* when) {
        int before = taps();
        tap(kKnob);
        EXPECT_EQ(taps(), before) << when;
        EXPECT_EQ(knob_->tag(), 20) << when;
        EXPECT_TRUE(flame_->isVisible()) << when;
        EXPECT_TRUE(knob_->isVisible()) << when;
    };
    switchOn();
    knobIgnored("step 1");
    addOil();
    knobIgnored("step 2");
    for (int bowl = 0; bowl < 3; ++bowl) addBowl();
    knobIgnored("step 5");
    takeSpatula();
    stir(200);
    up(kStirA);
    wait(2.3 + kFrame);
    knobIgnored("step 6");
    addSalt();
    knobIgnored("step 7");
    takeSpatula();
    stir(149);
    EXPECT_EQ(knob_->opacity(), 254);
    stir(1);
    EXPECT_EQ(knob_->opacity(), 255);
    EXPECT_TRUE(station().touchesOn());
    up(kStirA);
    wait(1.2);  // "Turn Off The Stove" is shown

    tap(kKnob);
    EXPECT_FALSE(flame_->isVisible());
    EXPECT_EQ(knob_->opacity(), 254);
    wait(0.5 - kFrame);
    EXPECT_TRUE(events("effect", {{"file", "cheer.mp3"}}).empty());
    wait(2 * kFrame);
    EXPECT_EQ(events("effect", {{"file", "cheer.mp3"}}).size(), 1u);
    EXPECT_EQ(events("particle", {{"file", "Viewcopmlet.plist"}}).size(), 1u);
    EXPECT_EQ(Setting->button(SettingPenal::kNext)->opacity(), 255);
    EXPECT_FLOAT_EQ(knob_->rotation(), 90);
    EXPECT_EQ(station().step(), 7);
    wait(1.5);
    EXPECT_EQ(hints(),
              (std::vector<std::string>{"Turn On The Stove", "Add Oil", "Add Red Capiscum", "Add Onion", "Add Capsicum",
                                        "Mix It Well", "Add Salt", "Mix It Well", "Turn Off The Stove", "Good Job"}));
}

TEST_F(IScreen1Test, AfterTheStoveIsOffNoTouchChangesAnything) {
    toSecondStirring();
    takeSpatula();
    stir(150);
    up(kStirA);
    wait(1.2);
    tap(kKnob);
    wait(1.5 + kFrame);
    ASSERT_TRUE(station().touchesOn());
    shot("IScreen1_done.png");

    const int tapsBefore = taps();
    const std::size_t hintsBefore = hints().size();
    const std::size_t loopsBefore = events("effect", {{"loop", true}}).size();
    for (Vec2 p : {kKnob, kShelfAt, kBottleAt, kPan, kStirA}) {
        drag(p, kOverPan);
        drag(p, kStirA);
        EXPECT_FALSE(station().isDragging());
    }
    wait(2.0);
    EXPECT_EQ(taps(), tapsBefore);
    EXPECT_EQ(hints().size(), hintsBefore);
    EXPECT_EQ(events("effect", {{"loop", true}}).size(), loopsBefore);
    EXPECT_FALSE(flame_->isVisible());
    EXPECT_EQ(knob_->tag(), 20);
    EXPECT_EQ(events("effect", {{"file", "cheer.mp3"}}).size(), 1u);
}

// ---- drops short of the pan ---------------------------------------------------------------

struct ShortDrop {
    int step;
    const char* picture;
    Vec2 home;
};

class DroppedShort : public IScreen1Test, public ::testing::WithParamInterface<ShortDrop> {};

TEST_P(DroppedShort, GoesBackToItsPlaceInHalfASecondAndTheStepStays) {
    const ShortDrop& d = GetParam();
    switchOn();
    if (d.step >= 2) addOil();
    if (d.step == 6) {
        for (int bowl = 0; bowl < 3; ++bowl) addBowl();
        takeSpatula();
        stir(200);
        up(kStirA);
        wait(2.3 + kFrame);
    }
    ASSERT_EQ(station().step(), d.step);
    Sprite* item = sprite(d.picture, d.home);
    ASSERT_TRUE(item);
    const std::size_t putsBefore = events("effect", {{"file", "common put.mp3"}}).size();
    drag(d.home, {700, 250});  // below and right of the pan's rectangle
    EXPECT_EQ(item->localZOrder(), 5);
    EXPECT_FALSE(station().touchesOn());
    wait(0.5);
    expectAt(item, d.home);
    EXPECT_TRUE(station().touchesOn());
    EXPECT_EQ(item->localZOrder(), 5);
    wait(3.0);
    EXPECT_EQ(station().step(), d.step);
    EXPECT_EQ(events("effect", {{"file", "common put.mp3"}}).size(), putsBefore);
}

INSTANTIATE_TEST_SUITE_P(IScreen1, DroppedShort,
                         ::testing::Values(ShortDrop{1, "oil_bottle1.png", kBottleAt},
                                           ShortDrop{2, "USedBowl.png", kShelfAt}, ShortDrop{6, "salt.png", kShelfAt}),
                         [](const auto& info) { return hdk_test::numberedName("step", {info.param.step}); });

// ---- stirring -------------------------------------------------------------------------------

class StirringTest : public IScreen1Test {
protected:
    void SetUp() override {
        IScreen1Test::SetUp();
        toFirstStirring();
    }
};

// A move counts when it leaves the spatula (124 by 280) covering (450, 500), edges
// included; one count per move, so holding still counts nothing.
TEST_F(StirringTest, AMoveCountsOnlyWhenTheSpatulaCoversTheStirringPoint) {
    struct StirPoint {
        Vec2 touch;
        bool counts;
    };
    const std::array<StirPoint, 10> points{{{{300, 400}, false},
                                            {{450, 500}, true},
                                            {{387, 500}, false},
                                            {{388, 500}, true},
                                            {{513, 500}, false},
                                            {{512, 500}, true},
                                            {{450, 359}, false},
                                            {{450, 360}, true},
                                            {{250, 300}, false},
                                            {{450, 640}, true}}};
    Sprite* spatula = takeSpatula();
    EXPECT_TRUE(hand_->isVisible());
    EXPECT_EQ(spatula->localZOrder(), 5);
    int counted = 0;
    for (const StirPoint& p : points) {
        wait(kFrame);
        move(p.touch);
        counted += p.counts;
        EXPECT_EQ(stirs(), counted) << p.touch.x << "," << p.touch.y;
        EXPECT_EQ(spatula->file(), p.counts ? "spatula1.png" : "spatula.png") << p.touch.x << "," << p.touch.y;
        // The hand goes with the first counted stir and does not come back while held.
        EXPECT_EQ(hand_->isVisible(), counted == 0) << p.touch.x << "," << p.touch.y;
        wait(0.5);
        EXPECT_EQ(stirs(), counted);
    }
}

TEST_F(StirringTest, MovingOffThePointShowsThePlainSpatulaAndCountsNothing) {
    Sprite* spatula = takeSpatula();
    stir(3);
    EXPECT_EQ(spatula->file(), "spatula1.png");
    wait(kFrame);
    move({300, 400});
    EXPECT_EQ(spatula->file(), "spatula.png");
    EXPECT_EQ(stirs(), 3);
    wait(kFrame);
    move(kStirA);
    EXPECT_EQ(stirs(), 4);
}

TEST_F(StirringTest, LettingGoStopsTheLoopAndTheCountGoesOnNextTime) {
    Sprite* spatula = takeSpatula();
    auto loops = events("effect", {{"file", "SpoomMix.mp3"}, {"loop", true}});
    ASSERT_EQ(loops.size(), 1u);
    stir(7);
    up(kStirB);
    EXPECT_EQ(events("effect-stop", {{"id", loops[0].fields["id"]}}).size(), 1u);
    EXPECT_FALSE(hand_->isVisible());
    EXPECT_EQ(spatula->file(), "spatula.png");
    wait(0.5);
    expectAt(spatula, kShelfAt);
    EXPECT_EQ(station().step(), 5);

    // Let go before the first counted stir: the hand goes too.
    down(kShelfAt);
    EXPECT_TRUE(hand_->isVisible());
    up(kShelfAt);
    EXPECT_FALSE(hand_->isVisible());
    wait(0.5);

    takeSpatula();
    EXPECT_EQ(events("effect", {{"file", "SpoomMix.mp3"}, {"loop", true}}).size(), 3u);
    stir(3);
    EXPECT_EQ(stirs(), 10);
    EXPECT_FALSE(oil_->isVisible());  // the tenth counted stir, over two strokes
}

// The vegetables' pictures at the counted stirs where they change (the onion has no third one).
TEST_F(StirringTest, TheMixChangesAtTenFiftyAndEightyAndIsDoneAtTwoHundred) {
    struct Look {
        int stirs;
        bool oil;
        const char *onion, *capsicum, *red;
    };
    const std::array<Look, 6> looks{{
        {9, true, "I_onion_mix1_0.png", "I_capsicum_mix1_0.png", "I_red_capsicum_mix1_0.png"},
        {10, false, "I_onion_mix1_1.png", "I_capsicum_mix1_1.png", "I_red_capsicum_mix1_1.png"},
        {49, false, "I_onion_mix1_1.png", "I_capsicum_mix1_1.png", "I_red_capsicum_mix1_1.png"},
        {50, false, "I_onion_mix1_2.png", "I_capsicum_mix1_2.png", "I_red_capsicum_mix1_2.png"},
        {80, false, "I_onion_mix1_2.png", "I_capsicum_mix1_3.png", "I_red_capsicum_mix1_3.png"},
        {199, false, "I_onion_mix1_2.png", "I_capsicum_mix1_3.png", "I_red_capsicum_mix1_3.png"},
    }};
    takeSpatula();
    for (const Look& look : looks) {
        stir(look.stirs - stirs());
        ASSERT_EQ(stirs(), look.stirs);
        EXPECT_EQ(oil_->isVisible(), look.oil) << look.stirs;
        EXPECT_EQ(onion_->file(), look.onion) << look.stirs;
        EXPECT_EQ(capsicum_->file(), look.capsicum) << look.stirs;
        EXPECT_EQ(red_->file(), look.red) << look.stirs;
        EXPECT_TRUE(station().isDragging());
        if (look.stirs == 80) shot("IScreen1_stirring.png");
    }
    std::size_t starsBefore = events("particle", {{"file", "starSuccess.plist"}}).size();
    stir(1);
    EXPECT_FALSE(station().isDragging());
    EXPECT_FALSE(station().touchesOn());
    EXPECT_FALSE(onion_->isVisible());
    EXPECT_FALSE(capsicum_->isVisible());
    EXPECT_EQ(red_->file(), "I_spoon_vegetable_extra.png");
    wait(kFrame);
    EXPECT_EQ(events("particle", {{"file", "starSuccess.plist"}}).size(), starsBefore + 1);
    // Further moves of that finger stir nothing; the count starts again for the second stirring.
    float turned = oil_->rotation();
    move(kStirB);
    EXPECT_FLOAT_EQ(oil_->rotation(), turned);
    up(kStirB);
    wait(1.2);
    EXPECT_EQ(station().step(), 6);
    wait(1.1);
    EXPECT_TRUE(station().touchesOn());
    expectAt(sprite("salt.png", kShelfAt), kShelfAt);
}

TEST_F(IScreen1Test, TheSaltIsStirredInAndTheSpatulaLeavingCannotBeTakenBack) {
    toSecondStirring();
    EXPECT_EQ(salt_->opacity(), 255);
    EXPECT_TRUE(salt_->isVisible());
    Sprite* spatula = takeSpatula();
    EXPECT_EQ(red_->file(), "I_spoon_vegetable_extra.png");
    int last = salt_->opacity();
    for (int n = 1; n < 150; ++n) {
        stir(1);
        ASSERT_LT(salt_->opacity(), last) << n;  // thins out with every counted stir
        last = salt_->opacity();
    }
    EXPECT_EQ(red_->file(), "I_spoon_vegetable_extra.png");  // no picture changes this time
    EXPECT_TRUE(salt_->isVisible());
    stir(1);
    EXPECT_FALSE(salt_->isVisible());
    EXPECT_FALSE(station().isDragging());
    EXPECT_TRUE(station().touchesOn());
    EXPECT_EQ(station().step(), 7);
    up(kStirB);

    // The spatula slides out while touches are on; it is no longer the step's item.
    wait(0.3);
    Vec2 at = spatula->parent()->convertToWorldSpace(spatula->position());
    ASSERT_LT(at.x, 1136);
    const std::size_t loopsBefore = events("effect", {{"loop", true}}).size();
    down(at);
    EXPECT_FALSE(station().isDragging());
    up(at);
    EXPECT_EQ(events("effect", {{"loop", true}}).size(), loopsBefore);
    wait(1.0);
    EXPECT_FALSE(spatula->isVisible());
    EXPECT_EQ(hints().back(), "Turn Off The Stove");
}

}  // namespace
