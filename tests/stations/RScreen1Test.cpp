// Grilling the bun: which raw bun a touch takes, the let-go, the seven seconds on the
// stove with touches off, and the three deliveries that finish the station once.
#include <array>
#include <vector>

#include "case_names.hpp"
#include "station_test.hpp"

using namespace e2d;
using nlohmann::json;

namespace {

// Bun i has the same index in raw_, and takes() returns that index. Neighbouring buns overlap,
// which the pick cases below make use of.
constexpr std::array<Vec2, 3> kRawAt{Vec2{913, 331}, Vec2{1041, 334}, Vec2{978, 284}};
// In order of delivery: the first bun delivered lies in slot 0, whichever raw bun it was.
constexpr std::array<Vec2, 3> kSlotAt{Vec2{125, 327}, Vec2{256, 338}, Vec2{192, 285}};
constexpr Vec2 kOnStove{593, 317};
// Touch points from which the held bun overlaps the stove's and the plate's targets.
constexpr Vec2 kStoveDrop{593, 350};
constexpr Vec2 kPlateDrop{300, 330};
// Seconds from the drop until the bun lies on the stove; kGrilling is counted from that landing,
// so a bun is ready 8 seconds after its drop.
constexpr double kLandOnStove = 1.0;
constexpr double kGrilling = 7.0;

class RScreen1Test : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        open("RScreen1");
        for (std::size_t i = 0; i < 3; ++i) {
            raw_[i] = sprite("bread_grill_ani1.png", kRawAt[i]);
            slot_[i] = sprite("bread_grill_ani6.png", kSlotAt[i]);
            // A fatal failure in SetUp keeps the test body from running, so the tests can use
            // these pointers without checking them.
            ASSERT_TRUE(raw_[i] && slot_[i]);
        }
        pan_ = sprite("bread_grill_ani1.png", kOnStove);
        ASSERT_TRUE(pan_);
    }

    // Touches come on at 1.5 seconds; the extra frame puts the first touch clearly after that.
    void startPlaying() { wait(1.5 + kFrame); }
    // Takes a time on the now() clock, so the steps of a timeline stay tied to one start and their
    // waits do not add up errors. The time must not have passed already.
    void waitUntil(double t) { wait(t - now()); }

    int tapSounds(double since = 0) const { return int(events("effect", {{"file", "tap sound.mp3"}}, since).size()); }

    // Index of the raw bun that a touch down at `p` takes, -1 if none.
    int takes(Vec2 p) {
        // Visibility is noted before the touch because buns already delivered are hidden too; just
        // a bun that disappears with this touch counts as taken. The finger stays down afterwards,
        // so a caller that goes on has to lift it.
        std::array<bool, 3> was{};
        for (std::size_t i = 0; i < 3; ++i) was[i] = raw_[i]->isVisible();
        down(p);
        if (!station().isDragging()) return -1;
        for (std::size_t i = 0; i < 3; ++i)
            if (was[i] && !raw_[i]->isVisible()) return int(i);
        // Something else was picked up, such as the bun on the stove.
        return -1;
    }

    // Drags along the given points, one frame apart (the first is the touch down).
    void dragThrough(const std::vector<Vec2>& points, bool lift = true) {
        // Needs at least one point. A drop is taken during a move, before the finger lifts, so
        // with lift set to false a test can look at the station right after the drop.
        down(points.front());
        for (std::size_t i = 1; i < points.size(); ++i) {
            wait(kFrame);
            move(points[i]);
        }
        if (lift) up(points.back());
    }

    // Needs touches on and the raw bun still in its place. It waits 1 + 7 seconds from the drop,
    // plus two frames of margin, and ends with the grilled bun ready at step 2.
    void grill(std::size_t bun) {
        dragThrough({kRawAt[bun], kStoveDrop});
        wait(kLandOnStove + kGrilling + 2 * kFrame);
        ASSERT_EQ(station().step(), 2);
    }
    void deliver() {
        // Starts from where the bun is now rather than from a fixed point.
        dragThrough({onScreen(pan_), kPlateDrop});
        wait(0.5 + 2 * kFrame);
    }

    std::array<Sprite*, 3> raw_{};
    std::array<Sprite*, 3> slot_{};
    // The single bun that is held, grilled and delivered. It is shown in place of the raw bun
    // taken and hidden again after a delivery or a return.
    Sprite* pan_ = nullptr;
};

TEST_F(RScreen1Test, FirstStepIsAnnouncedAt1_2sAndTouchesComeOnAt1_5s) {
    EXPECT_EQ(station().step(), 0);
    wait(1.2);
    EXPECT_EQ(station().step(), 1);
    EXPECT_EQ(hints(), std::vector<std::string>{"Put Bun On a Stove"});
    wait(0.15);
    // This is at 1.35 seconds, between the announcement at 1.2 and touches at 1.5. The same touch
    // at 1.55 seconds takes the bun.
    down(kRawAt[0]);  // touches are still off
    up(kRawAt[0]);
    EXPECT_EQ(tapSounds(), 0);
    EXPECT_TRUE(raw_[0]->isVisible());
    wait(0.2);
    EXPECT_EQ(takes(kRawAt[0]), 0);
    EXPECT_EQ(tapSounds(), 1);
}

struct PickCase {
    const char* name;
    bool bun0Delivered;  // bun 0 has been grilled and put on the left plate first
    Vec2 touch;
    int taken;  // -1: nothing
};
void PrintTo(const PickCase& c, std::ostream* o) { *o << c.name; }

class RawBunPick : public RScreen1Test, public ::testing::WithParamInterface<PickCase> {};

TEST_P(RawBunPick, TakesTheFirstVisibleBunHitInIndexOrder) {
    const PickCase& c = GetParam();
    startPlaying();
    if (c.bun0Delivered) {
        grill(0);
        deliver();
        ASSERT_EQ(station().step(), 1);
    }
    // Taken after the preparation, whose own touches also make the tap sound.
    double since = now();
    EXPECT_EQ(takes(c.touch), c.taken);
    EXPECT_EQ(tapSounds(since), c.taken < 0 ? 0 : 1);
    EXPECT_EQ(pan_->isVisible(), c.taken >= 0);
    // The held bun is centred on the finger at once, wherever on the raw bun the touch was.
    if (c.taken >= 0) { EXPECT_EQ(onScreen(pan_), c.touch); }
}

// Where buns overlap, the lower index wins: {950, 310} lies on buns 0 and 2 and takes 0. Once bun
// 0 has been delivered, the same point takes 2.
INSTANTIATE_TEST_SUITE_P(RScreen1, RawBunPick,
                         ::testing::Values(PickCase{"bun_0_alone", false, {880, 350}, 0},
                                           PickCase{"bun_1_alone", false, {1080, 340}, 1},
                                           PickCase{"bun_2_alone", false, {978, 260}, 2},
                                           PickCase{"buns_0_and_2_overlap", false, {950, 310}, 0},
                                           PickCase{"buns_1_and_2_overlap", false, {1010, 310}, 1},
                                           PickCase{"buns_0_and_1_overlap", false, {977, 360}, 0},
                                           PickCase{"beside_every_bun", false, {700, 500}, -1},
                                           PickCase{"where_bun_0_was", true, {880, 350}, -1},
                                           PickCase{"where_bun_0_was_over_bun_2", true, {950, 310}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RScreen1Test, BunLetGoJustShortOfTheStoveGoesBackToItsOwnPlace) {
    startPlaying();
    // Round the stove (passing over it would count), ending 5 points short of its target.
    dragThrough({kRawAt[1], {1041, 200}, {505, 200}, {505, 350}});
    EXPECT_FALSE(station().isDragging());
    EXPECT_FALSE(station().touchesOn());
    // The raw bun stays hidden while the held one travels back, and the two change places when it
    // arrives half a second later.
    EXPECT_FALSE(raw_[1]->isVisible());
    wait(0.5 + kFrame);
    EXPECT_TRUE(raw_[1]->isVisible());
    EXPECT_FALSE(pan_->isVisible());
    EXPECT_EQ(onScreen(pan_), kRawAt[1]);
    EXPECT_TRUE(raw_[0]->isVisible() && raw_[2]->isVisible());
    EXPECT_TRUE(station().touchesOn());
    // Off the centre of the bun, to show that the returned bun can be picked up again by its area.
    EXPECT_EQ(takes(kRawAt[1] + Vec2{30, 0}), 1);
}

TEST_F(RScreen1Test, GrillingTakesSevenSecondsWithTouchesOffAndTurnsTheBunTwice) {
    startPlaying();
    // The finger is kept down so that the clock is read right at the drop, from which the landing
    // time is worked out.
    dragThrough({kRawAt[2], kStoveDrop}, false);
    const double landed = now() + kLandOnStove;
    up(kStoveDrop);
    waitUntil(landed);
    EXPECT_EQ(onScreen(pan_), kOnStove);
    // Tries during the grilling are not heard.
    waitUntil(landed + 1.5);
    dragThrough({kOnStove, kPlateDrop});
    // Counts from the drop itself, since landed minus kLandOnStove is the time at which it was
    // taken.
    EXPECT_EQ(tapSounds(landed - kLandOnStove), 0);
    waitUntil(landed + 3.0);  // the first turn is under way
    EXPECT_EQ(pan_->file(), "bread_grill_ani1.png");
    EXPECT_GT(pan_->rotationY(), 0);
    EXPECT_LT(pan_->rotationY(), 360);
    waitUntil(landed + 4.1);  // turned once
    EXPECT_EQ(pan_->file(), "bread_grill_ani5.png");
    // One frame before the end the station must still be at step 1, and two frames later at step
    // 2, which pins the grilling to seven seconds within a frame.
    waitUntil(landed + kGrilling - kFrame);
    EXPECT_EQ(station().step(), 1);
    EXPECT_FALSE(station().touchesOn());
    wait(2 * kFrame);
    EXPECT_EQ(pan_->file(), "bread_grill_ani6.png");
    // Two full turns of 360 degrees, added up and not reset between them.
    EXPECT_NEAR(pan_->rotationY(), 720, 0.01);
    EXPECT_EQ(onScreen(pan_), kOnStove);
    EXPECT_EQ(station().step(), 2);
    EXPECT_TRUE(station().touchesOn());
    EXPECT_EQ(pan_->numberOfRunningActions(), 0u);
    wait(1.1 + kFrame);
    EXPECT_EQ(hints(), (std::vector<std::string>{"Put Bun On a Stove", "Put Bun On a Plate"}));
}

TEST_F(RScreen1Test, GrilledBunLetGoShortOfThePlateStaysGrilledAndCanBeTakenAgain) {
    startPlaying();
    grill(0);
    // Ends 55 points to the right of kPlateDrop, which is too far from the plate for the bun to be
    // taken.
    dragThrough({kOnStove, {355, 330}});
    wait(0.5 + kFrame);
    EXPECT_EQ(onScreen(pan_), kOnStove);
    EXPECT_TRUE(pan_->isVisible());
    EXPECT_EQ(pan_->file(), "bread_grill_ani6.png");
    EXPECT_EQ(station().step(), 2);
    deliver();
    EXPECT_TRUE(slot_[0]->isVisible());
}

class DeliveryOrder : public RScreen1Test, public ::testing::WithParamInterface<std::array<std::size_t, 3>> {};

TEST_P(DeliveryOrder, FillsTheLeftPlateInOrderAndTheThirdFinishesOnce) {
    startPlaying();
    std::size_t delivered = 0;
    for (std::size_t bun : GetParam()) {
        grill(bun);
        deliver();
        ++delivered;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(slot_[i]->isVisible(), i < delivered) << "slot " << i;
        EXPECT_FALSE(pan_->isVisible());
        // The same sprite serves the next bun, so its picture must be raw again.
        EXPECT_EQ(pan_->file(), "bread_grill_ani1.png");
        wait(1.5);
    }
    // After the third delivery there is no bun left to go back to step 1 for.
    EXPECT_EQ(station().step(), 2);
    auto bursts = events("particle", {{"file", "New_Event_Complete.plist"}});
    // Two bursts for three deliveries: the third is celebrated with the cheer and the other
    // particle instead.
    ASSERT_EQ(bursts.size(), 2u);
    for (const TraceEvent& b : bursts)
        EXPECT_EQ(Vec2(b.fields["x"].get<float>(), b.fields["y"].get<float>()), Vec2(181, 311));
    EXPECT_EQ(events("effect", {{"file", "cheer.mp3"}}).size(), 1u);
    EXPECT_EQ(events("particle", {{"file", "Viewcopmlet.plist"}}).size(), 1u);
    EXPECT_EQ(hints().back(), "Good Job");
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(onScreen(slot_[i]), kSlotAt[i]);
}

INSTANTIATE_TEST_SUITE_P(RScreen1, DeliveryOrder,
                         ::testing::Values(std::array<std::size_t, 3>{0, 1, 2}, std::array<std::size_t, 3>{2, 0, 1},
                                           std::array<std::size_t, 3>{1, 2, 0}),
                         [](const auto& info) { return hdk_test::numberedName("order", info.param); });

TEST_F(RScreen1Test, AfterTheThirdDeliveryTheHiddenBunCanBeHeldButNeverLands) {
    startPlaying();
    for (std::size_t bun : {0, 1, 2}) {
        grill(bun);
        deliver();
    }
    wait(1.5);
    ASSERT_TRUE(station().touchesOn());
    double since = now();
    // The hidden bun is still where the third delivery left it, at slot 2, so the drag starts
    // there. The finger stays down to show that the plate does not end the drag.
    dragThrough({kSlotAt[2], {240, 360}, kPlateDrop}, false);
    EXPECT_EQ(tapSounds(since), 1);
    EXPECT_TRUE(station().isDragging());  // over the plate, but it no longer takes the bun
    up(kPlateDrop);
    wait(0.5 + kFrame);
    // It goes back to where it was picked up, which is now the slot and not the stove.
    EXPECT_EQ(onScreen(pan_), kSlotAt[2]);
    EXPECT_FALSE(pan_->isVisible());
    EXPECT_EQ(events("effect", {{"file", "cheer.mp3"}}).size(), 1u);
}

}  // namespace
