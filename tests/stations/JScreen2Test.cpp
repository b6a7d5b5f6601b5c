// Frying the tortilla: the knob, the oil, three tortillas, the knob again.
#include <functional>

#include "station_test.hpp"

using namespace e2d;

namespace {

constexpr Vec2 kKnob{329, 201};
constexpr Vec2 kOilBottle{766, 457};
constexpr Vec2 kSpoon{853, 419};
constexpr Vec2 kSpatula{875, 271};
constexpr Vec2 kPan{390, 480};

class JScreen2Test : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        open("JScreen2");
        knob_ = need("OFF.png", kKnob);
        flame_ = need("fire1.png", {317, 374});
        spoon_ = need("SR6_spoon.png", {kSpoon.x + 900, kSpoon.y});
        spatula_ = need("spatula.png", {kSpatula.x + 900, kSpatula.y});
        bowlBatter_ = need("bowl_Mix4.png", {1700, 348});
        ASSERT_TRUE(spoon_ && spatula_);
        spoonBatter_ = static_cast<Sprite*>(spoon_->children().front().get());
        spatulaTortilla_ = static_cast<Sprite*>(spatula_->children().front().get());
    }

    void waitForStep(int step) {
        waitFor([&] { return station().step() == step && station().touchesOn(); });
        wait(1.2);  // the step's tools slide in
    }

    void stoveOnAndOil() {
        tap(kKnob);
        waitForStep(1);
        bring(kOilBottle, {420, 480});
        waitForStep(2);
    }
    void dip() {
        down(kSpoon);
        wait(kFrame);
        move({kSpoon.x - 5, kSpoon.y});
        up({kSpoon.x - 5, kSpoon.y});
        waitFor([&] { return station().touchesOn(); });
    }
    // Batter into the pan, nine seconds of frying, and the tortilla onto the plate with
    // the spatula in one quick stroke (lifted and delivered in the same frame).
    void tortilla() {
        dip();
        bring(kSpoon, kPan);
        waitForStep(3);
        down(kSpatula);
        for (Vec2 p : {Vec2{600, 330}, Vec2{400, 380}, Vec2{330, 400}, Vec2{600, 420}, Vec2{790, 430}}) move(p);
        up({790, 430});
    }

    Sprite* knob_ = nullptr;
    Sprite* flame_ = nullptr;
    Sprite* spoon_ = nullptr;
    Sprite* spoonBatter_ = nullptr;
    Sprite* spatula_ = nullptr;
    Sprite* spatulaTortilla_ = nullptr;
    Sprite* bowlBatter_ = nullptr;
};

TEST_F(JScreen2Test, TheKnobIgnoresTapsWhileDisarmed) {
    EXPECT_EQ(hints(), std::vector<std::string>{"Turn On The Stove"});
    tap(kKnob);  // touches are on from the start
    EXPECT_EQ(knob_->tag(), 20);
    EXPECT_EQ(knob_->opacity(), 254);
    EXPECT_TRUE(flame_->isVisible());
    waitForStep(1);
    tap(kKnob);
    EXPECT_EQ(knob_->tag(), 20);
    EXPECT_TRUE(flame_->isVisible());
    bring(kOilBottle, {420, 480});
    waitForStep(2);
    for (int i = 0; i < 3; ++i) {
        tap(kKnob);
        ASSERT_TRUE(flame_->isVisible()) << "tortilla " << i;
        tortilla();
        wait(2);
        if (i < 2) waitForStep(2);
    }
    EXPECT_EQ(knob_->opacity(), 255);  // armed again after the third tortilla
    tap(kKnob);
    EXPECT_FALSE(flame_->isVisible());
    wait(0.5);
    EXPECT_EQ(knob_->rotation(), 90);
    EXPECT_EQ(effects("cheer.mp3"), 1);
    wait(2);
    tap(kKnob);  // switched off and disarmed: nothing more
    EXPECT_FALSE(flame_->isVisible());
    EXPECT_EQ(effects("cheer.mp3"), 1);
    EXPECT_EQ(hints().back(), "Good Job");
}

TEST_F(JScreen2Test, ALoadedSpoonLetGoKeepsItsBatter) {
    stoveOnAndOil();
    dip();
    EXPECT_EQ(spoonBatter_->scale(), 1);
    EXPECT_FLOAT_EQ(bowlBatter_->scale(), 0.8f);
    down(kSpoon);
    wait(kFrame);
    move({700, 450});
    up({700, 450});  // short of the pan
    wait(0.6);
    expectAt(spoon_, kSpoon);
    EXPECT_EQ(spoonBatter_->scale(), 1);
    int puts = effects("common put.mp3");
    bring(kSpoon, kPan);  // straight to the pan: no second dip
    EXPECT_EQ(effects("common put.mp3"), puts + 1);
    wait(1.5);
    EXPECT_EQ(spoonBatter_->scale(), 0);
    EXPECT_FLOAT_EQ(bowlBatter_->scale(), 0.8f);
}

TEST_F(JScreen2Test, TheBowlEmptiesAndThePlateFillsInOrder) {
    stoveOnAndOil();
    const std::array<float, 3> left{0.8f, 0.5f, 0.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        tortilla();
        wait(2.5);  // on the plate, its wobble over, and the next hint shown
        EXPECT_FLOAT_EQ(bowlBatter_->scale(), left[i]);
        // A tortilla delivered during its pick-up wobble is not left on the spatula.
        EXPECT_EQ(spatulaTortilla_->scale(), 0) << "tortilla " << i;
        if (i < 2) waitForStep(2);
    }
    Sprite* plate = need("roll_fry_plate.png", {752, 467});
    const std::array<Vec2, 3> spots{Vec2{129, 122}, Vec2{130, 128}, Vec2{125, 114}};
    for (std::size_t i = 0; i < 3; ++i) {
        auto* t = static_cast<Sprite*>(plate->children()[i].get());
        EXPECT_EQ(t->position(), spots[i]);
        EXPECT_EQ(t->scale(), 1);
    }
    EXPECT_EQ(spatula_->opacity(), 250);
    EXPECT_EQ(hints().back(), "Turn Off The Stove");
}

// The spatula taken as soon as it shows, half off the edge, and a tortilla delivered in
// the same stroke: it goes back there, then on to where its slide ends, so the next time
// it slides in it comes to rest on screen.
TEST_F(JScreen2Test, ASpatulaTakenAtTheEdgeComesBackOnScreen) {
    stoveOnAndOil();
    dip();
    bring(kSpoon, kPan);
    waitFor([&] {
        const float x = onScreen(spatula_).x;
        return station().step() == 3 && station().touchesOn() && x >= 1060 && x <= 1120;
    });
    down(onScreen(spatula_));
    for (Vec2 p : {Vec2{600, 330}, Vec2{400, 380}, Vec2{330, 400}, Vec2{600, 420}, Vec2{790, 430}}) move(p);
    up({790, 430});
    wait(2.5);
    waitForStep(2);
    dip();
    bring(kSpoon, kPan);
    waitForStep(3);
    wait(1);
    expectAt(spatula_, kSpatula);
}

}  // namespace
