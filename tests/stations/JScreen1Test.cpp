// Making batter: the five ingredients one after another, then 250 counted stirs.
#include <array>
#include <functional>

#include "case_names.hpp"
#include "station_test.hpp"

using namespace e2d;

namespace {

constexpr Vec2 kShelf{807, 400};
constexpr Vec2 kBowlAt{381, 340};
constexpr Vec2 kWaiting{1707, 400};  // where ingredients wait off screen
constexpr Vec2 kInBowl{430, 400};
constexpr Vec2 kBeansDrop{450, 480};
// Two spoon positions whose box meets the stirring rectangle, and one whose box misses it.
constexpr std::array<Vec2, 2> kStirAt{Vec2{460, 440}, Vec2{470, 445}};
constexpr Vec2 kBesideBowl{700, 400};

const char* batterAt(int stirs) {
    if (stirs >= 250) return "bowl_Mix4.png";
    if (stirs >= 180) return "bowl_Mix3.png";
    if (stirs >= 90) return "bowl_Mix2.png";
    if (stirs >= 10) return "bowl_Mix1.png";
    return "bowl0_flour.png";
}

class JScreen1Test : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        open("JScreen1");
        flour_ = need("bowl0_flour.png", kBowlAt);
        for (const char* p : {"bowl_egg.png", "HS2_pan_salt.png", "beans_bowl1.png", "J_bowl_water.png"})
            others_.push_back(need(p, kBowlAt));
        spoon_ = need("spoon.png", kWaiting);
        hand_ = need("round_indication.png", {386, 393});
        wait(2.4);  // touches on, the flour bag has slid in
    }

    // Each ingredient dropped on the bowl as soon as it has slid in.
    void pourAll() {
        for (int step = 1; step <= 5; ++step) {
            ASSERT_EQ(station().step(), step);
            bring(kShelf, step == 4 ? kBeansDrop : kInBowl);
            ASSERT_FALSE(station().touchesOn()) << "step " << step << " was not dropped";
            waitFor([&] { return station().step() == step + 1 && station().touchesOn(); });
            wait(1.2);  // the next ingredient slides in
        }
    }

    Sprite* flour_ = nullptr;  // later the batter
    std::vector<Sprite*> others_;
    Sprite* spoon_ = nullptr;
    Sprite* hand_ = nullptr;
};

TEST_F(JScreen1Test, OnlyTheCurrentIngredientReacts) {
    Sprite* bag = need("flour_Thumb.png", kShelf);
    Sprite* egg = need("egg1.png", kWaiting);
    down(kShelf);
    move({600, 420});
    EXPECT_TRUE(station().isDragging());
    expectAt(egg, kWaiting);
    expectAt(spoon_, kWaiting);
    up({600, 420});
    wait(0.6);
    expectAt(bag, kShelf);  // let go short of the bowl: back where it was taken

    pourAll();
    EXPECT_FALSE(bag->isVisible());
    EXPECT_FALSE(egg->isVisible());  // the egg is used up in the bowl and never shown again
    expectAt(spoon_, kShelf);
    EXPECT_EQ(effects("SpoomMix.mp3"), 0);
    EXPECT_EQ(count("effect", {{"file", "common put.mp3"}}), 5);
}

// Strokes of counted stirs; the batter must change at exactly 10, 90, 180 and 250.
class JScreen1Stirring : public JScreen1Test, public ::testing::WithParamInterface<std::vector<int>> {};

TEST_P(JScreen1Stirring, BatterChangesAtItsCounts) {
    pourAll();
    int stirs = 0;
    for (int stroke : GetParam()) {
        ASSERT_TRUE(station().touchesOn());
        down(kShelf);
        wait(kFrame);
        for (int i = 0; i < stroke; ++i) {
            move(kStirAt[std::size_t(i % 2)]);
            ++stirs;
            ASSERT_EQ(flour_->file(), batterAt(stirs)) << "after " << stirs << " stirs";
            for (Sprite* s : others_) ASSERT_EQ(s->opacity() == 0, stirs >= 10) << s->file() << " at " << stirs;
        }
        up(kStirAt[0]);
        wait(0.6);
    }
    ASSERT_EQ(stirs, 250);
    // The stirring is over: touches stay off until the hand-off, the spoon slides away.
    down(kShelf);
    move(kStirAt[0]);
    EXPECT_EQ(flour_->rotation(), 250 * 5.0f);
    wait(1.2);
    EXPECT_EQ(effects("cheer.mp3"), 1);
    EXPECT_EQ(count("particle", {{"file", "Viewcopmlet.plist"}}), 1);
    wait(1.2);
    EXPECT_EQ(hints().back(), "Good Job");
    EXPECT_FALSE(spoon_->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Strokes, JScreen1Stirring,
                         ::testing::Values(std::vector<int>{250}, std::vector<int>{9, 1, 79, 1, 89, 1, 69, 1},
                                           std::vector<int>{3, 120, 127}),
                         [](const auto& info) { return hdk_test::numberedName("strokes", info.param); });

TEST_F(JScreen1Test, LettingGoOfTheSpoonStopsItsLoopAndHidesTheHand) {
    pourAll();
    down(kShelf);
    ASSERT_EQ(effects("SpoomMix.mp3"), 1);
    auto loop = events("effect", {{"file", "SpoomMix.mp3"}}).back();
    EXPECT_EQ(loop.fields["loop"], true);
    EXPECT_TRUE(hand_->isVisible());
    wait(kFrame);
    move(kBesideBowl);  // not a stir: the hand stays
    EXPECT_TRUE(hand_->isVisible());
    move(kStirAt[0]);  // the first counted stir hides it
    EXPECT_FALSE(hand_->isVisible());
    down({100, 100}, 1);  // another finger lifted meanwhile does not silence the spoon
    up({100, 100}, 1);
    EXPECT_EQ(count("effect-stop"), 0);
    EXPECT_TRUE(station().isDragging());
    up(kStirAt[0]);
    EXPECT_EQ(count("effect-stop", {{"id", loop.fields["id"]}}), 1);

    wait(0.6);
    down(kShelf);
    EXPECT_TRUE(hand_->isVisible());
    auto again = events("effect", {{"file", "SpoomMix.mp3"}}).back();
    EXPECT_NE(again.fields["id"], loop.fields["id"]);
    wait(kFrame);
    up(kBesideBowl);  // let go at once: the loop stops, the hand goes, the spoon goes back
    EXPECT_EQ(count("effect-stop", {{"id", again.fields["id"]}}), 1);
    EXPECT_FALSE(hand_->isVisible());
    wait(0.6);
    expectAt(spoon_, kShelf);
    EXPECT_EQ(flour_->file(), batterAt(1));
}

}  // namespace
