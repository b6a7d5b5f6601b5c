// Cutting the bun: two buns, each onto the cloth, cut by pulling the knife to the left,
// and onto the left plate.
#include <array>

#include "app/GameState.hpp"
#include "case_names.hpp"
#include "screens/SettingPenal.hpp"
#include "station_test.hpp"

using namespace e2d;

namespace {

constexpr std::array<Vec2, 2> kWhole{Vec2{969, 350}, Vec2{967, 294}};
constexpr std::array<Vec2, 2> kSlots{Vec2{188, 369}, Vec2{185, 315}};
constexpr Vec2 kOnCloth{597, 299};
constexpr Vec2 kKnifeAt{804, 171};
constexpr Vec2 kKnifeAway{1704, 171};
// Touch points from which the dragged bun overlaps the cloth's / the left plate's target.
constexpr Vec2 kClothDrop{620, 330};
constexpr Vec2 kPlateDrop{240, 364};
// Inside the knife but right of its centre, so that a pull has some way to go.
constexpr Vec2 kKnifeHandle{900, 171};

class IScreen3Test : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        open("IScreen3");
        for (std::size_t i = 0; i < 2; ++i) {
            whole_[i] = sprite("Braed_Thumb.png", kWhole[i]);
            slot_[i] = sprite("Bread_opan_Thumb.png", kSlots[i]);
            ASSERT_TRUE(whole_[i] && slot_[i]);
        }
        bun_ = sprite("MainBun_1.png", kOnCloth);
        knife_ = sprite("ani_item_dao_1.png", kKnifeAway);
        overlay_ = sprite("MainBun_2.png", {597, 306});
        ASSERT_TRUE(bun_ && knife_ && overlay_);
    }

    int taps() const { return int(events("effect", {{"file", "tap sound.mp3"}}).size()); }

    // Each returns once the next step's touches are on.
    void toCloth(std::size_t i) {
        drag(kWhole[i], kClothDrop, 6);
        wait(1.6);
    }
    void cut() {
        drag(kKnifeHandle, {780, 171}, 4);
        wait(2.0);
    }
    void toPlate() {
        drag(kOnCloth, kPlateDrop, 6);
        wait(0.5 + 1.0 + kFrame);
    }

    std::array<Sprite*, 2> whole_{}, slot_{};
    Sprite* bun_ = nullptr;
    Sprite* knife_ = nullptr;
    Sprite* overlay_ = nullptr;
};

TEST_F(IScreen3Test, StartsWithTheKnifeAwayAndTouchesOffForTheFirstSecondAndAHalf) {
    expectAt(knife_, kKnifeAway);
    EXPECT_TRUE(knife_->isVisible());
    EXPECT_FALSE(bun_->isVisible());
    EXPECT_FALSE(overlay_->isVisible());
    Sprite* hand = sprite("round_indication.png", {386, 393});
    ASSERT_TRUE(hand);
    EXPECT_FALSE(hand->isVisible());

    wait(1.4);
    EXPECT_EQ(station().step(), 1);
    drag(kWhole[0], kClothDrop);  // too early: nothing reaches the station
    EXPECT_EQ(taps(), 0);
    EXPECT_TRUE(whole_[0]->isVisible());
    wait(0.2);
    EXPECT_TRUE(station().touchesOn());
    EXPECT_EQ(hints(), std::vector<std::string>{"Put Bun On Table"});
}

// ---- both buns, in either order -----------------------------------------------------------

class EitherBunFirst : public IScreen3Test, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(EitherBunFirst, StepsRunOneThreeTwoTwiceAndTheCutBunsFillTheSlotsInTurn) {
    wait(1.5);
    const std::size_t first = GetParam(), second = 1 - first;
    for (std::size_t bun : {first, second}) {
        ASSERT_EQ(station().step(), 1);
        toCloth(bun);
        EXPECT_EQ(station().step(), 3);
        EXPECT_FALSE(whole_[bun]->isVisible());
        EXPECT_TRUE(overlay_->isVisible());
        expectAt(bun_, kOnCloth);
        // The knife has slid in from the right again, for the second bun too.
        expectAt(knife_, kKnifeAt);
        cut();
        EXPECT_EQ(station().step(), 2);
        EXPECT_EQ(bun_->file(), "MainBun_3.png");
        EXPECT_FALSE(overlay_->isVisible());
        wait(1.2);  // at a player's pace, so that every hint gets shown
        toPlate();
        // The bun used stays hidden: it cannot be picked again.
        drag(kWhole[bun], kClothDrop);
        EXPECT_FALSE(whole_[bun]->isVisible());
        EXPECT_FALSE(station().isDragging());
    }
    EXPECT_TRUE(slot_[0]->isVisible());
    EXPECT_TRUE(slot_[1]->isVisible());
    EXPECT_EQ(station().step(), 2);
    EXPECT_EQ(hints(), (std::vector<std::string>{"Put Bun On Table", "Used Knife To Bun Cuting", "Put Bun On Plate",
                                                 "Put Bun On Table", "Used Knife To Bun Cuting", "Put Bun On Plate",
                                                 "Good Job"}));
}

INSTANTIATE_TEST_SUITE_P(IScreen3, EitherBunFirst, ::testing::Values(0u, 1u),
                         [](const auto& info) { return hdk_test::numberedName("bun", {info.param}) + "_first"; });

TEST_F(IScreen3Test, AQuickDeliveryGrowsTheBunFromNothingAndTheKnifeWaitsAwayHidden) {
    wait(1.5);
    toCloth(0);
    cut();
    down(kOnCloth);
    wait(kFrame);
    move(kPlateDrop);  // reaches at once
    EXPECT_FALSE(station().touchesOn());
    up(kPlateDrop);
    wait(0.5 + kFrame);
    EXPECT_TRUE(slot_[0]->isVisible());
    EXPECT_FALSE(slot_[1]->isVisible());
    EXPECT_FALSE(bun_->isVisible());
    EXPECT_EQ(bun_->file(), "MainBun_1.png");
    EXPECT_LT(slot_[0]->scaleX(), 0.2f);
    EXPECT_EQ(station().step(), 1);
    expectAt(knife_, kKnifeAway);
    EXPECT_FALSE(knife_->isVisible());
    wait(1.2);
    EXPECT_FLOAT_EQ(slot_[0]->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(slot_[0]->scaleY(), 1.0f);
    // The first knife's slide-out was cut short by the delivery: the next one still comes
    // in from (1704, 171) and stops at (804, 171).
    expectAt(knife_, kKnifeAway);
    EXPECT_FALSE(knife_->isVisible());
    toCloth(1);
    expectAt(knife_, kKnifeAt);
    cut();
    EXPECT_EQ(station().step(), 2);
}

// ---- the knife ----------------------------------------------------------------------------

struct Pull {
    float beginDx;  // where the touch begins, from the knife's position
    float moveDx;   // the first move, from there
    bool cuts;
};

class KnifePull : public IScreen3Test, public ::testing::WithParamInterface<Pull> {};

// The cut starts on the first move that lies more than 5 points left of the knife's
// place, wherever on the knife the touch began, however small that move is.
TEST_P(KnifePull, CutsOnlyMoreThanFivePointsLeftOfTheKnife) {
    wait(1.5);
    toCloth(0);
    const Pull& p = GetParam();
    Vec2 at = kKnifeAt + Vec2{p.beginDx, 0};
    down(at);
    EXPECT_TRUE(station().isDragging());
    wait(kFrame);
    move(at + Vec2{p.moveDx, 0});
    EXPECT_EQ(!station().isDragging(), p.cuts);
    EXPECT_EQ(!station().touchesOn(), p.cuts);
    expectAt(knife_, kKnifeAt);  // it does not follow the finger
    up(at + Vec2{p.moveDx, 0});
    wait(2.0 + kFrame);
    EXPECT_EQ(station().step(), p.cuts ? 2 : 3);
    if (p.cuts) {
        expectAt(knife_, kKnifeAt + Vec2{-320, 0});
        wait(1.1);
        EXPECT_FALSE(knife_->isVisible());  // and slid out
    } else {
        expectAt(knife_, kKnifeAt);
    }
}

INSTANTIATE_TEST_SUITE_P(IScreen3, KnifePull,
                         ::testing::Values(Pull{-100, 0.5f, true}, Pull{0, -5, false}, Pull{0, -5.5f, true},
                                           Pull{100, -104, false}, Pull{100, -106, true}, Pull{-10, 20, false}),
                         [](const auto& info) {
                             return hdk_test::numberedName("begin", {info.param.beginDx}) + "_" +
                                    hdk_test::numberedName("move", {info.param.moveDx});
                         });

TEST_F(IScreen3Test, AKnifeLetGoShortOfTheCutStaysAndCanBePulledAgain) {
    wait(1.5);
    toCloth(0);
    drag(kKnifeHandle, kKnifeHandle + Vec2{-60, 0}, 3);  // 804 - 840: still right of the knife's place
    EXPECT_FALSE(station().isDragging());
    EXPECT_FALSE(station().touchesOn());
    wait(0.5);
    EXPECT_TRUE(station().touchesOn());
    expectAt(knife_, kKnifeAt);
    EXPECT_EQ(station().step(), 3);
    cut();
    EXPECT_EQ(station().step(), 2);
}

// ---- drops short of the target ------------------------------------------------------------

TEST_F(IScreen3Test, AWholeBunDroppedShortGoesBackToItsPlaceOnThePlate) {
    wait(1.5);
    drag(kWhole[1], {900, 500});
    EXPECT_EQ(taps(), 1);
    EXPECT_FALSE(whole_[1]->isVisible());
    EXPECT_TRUE(bun_->isVisible());
    wait(0.5);
    expectAt(bun_, kWhole[1]);
    EXPECT_TRUE(whole_[1]->isVisible());
    EXPECT_FALSE(bun_->isVisible());
    EXPECT_EQ(station().step(), 1);
    toCloth(1);
    EXPECT_EQ(station().step(), 3);
}

TEST_F(IScreen3Test, ACutBunLetGoOutsideThePlateReturnsToTheClothAndCanBeDraggedAgain) {
    wait(1.5);
    toCloth(0);
    cut();
    drag(kOnCloth, {450, 520});
    EXPECT_EQ(taps(), 1);  // only the whole bun's pick-up made a sound
    wait(0.5);
    expectAt(bun_, kOnCloth);
    EXPECT_TRUE(bun_->isVisible());
    EXPECT_EQ(station().step(), 2);
    toPlate();
    EXPECT_TRUE(slot_[0]->isVisible());
    EXPECT_EQ(station().step(), 1);
}

// ---- the end ------------------------------------------------------------------------------

TEST_F(IScreen3Test, AfterTheSecondBunNothingAnswersAndTheNextButtonPulses) {
    wait(1.5);
    for (std::size_t bun : {0u, 1u}) {
        toCloth(bun);
        cut();
        toPlate();
    }
    EXPECT_EQ(events("effect", {{"file", "cheer.mp3"}}).size(), 1u);
    EXPECT_EQ(events("particle", {{"file", "Viewcopmlet.plist"}}).size(), 1u);
    Sprite* next = Setting->button(SettingPenal::kNext);
    EXPECT_TRUE(next->isVisible());
    EXPECT_EQ(next->opacity(), 255);
    EXPECT_EQ(bun_->opacity(), 250);
    wait(1.2);
    EXPECT_EQ(hints().back(), "Good Job");
    EXPECT_TRUE(station().touchesOn());
    float scaleBefore = next->scale();
    wait(0.1);
    EXPECT_NE(next->scale(), scaleBefore);

    const int tapsBefore = taps();
    const std::size_t labelsBefore = hints().size();
    for (Vec2 p : {kOnCloth, kWhole[0], kWhole[1], kSlots[0], kSlots[1], kKnifeAt}) {
        drag(p, kPlateDrop);
        drag(p, kClothDrop);
        EXPECT_FALSE(station().isDragging());
    }
    wait(2.0);
    EXPECT_EQ(taps(), tapsBefore);
    EXPECT_EQ(hints().size(), labelsBefore);
    EXPECT_EQ(station().step(), 2);
    EXPECT_FALSE(bun_->isVisible());
    EXPECT_EQ(events("effect", {{"file", "cheer.mp3"}}).size(), 1u);
    shot("IScreen3_done.png");
}

}  // namespace
