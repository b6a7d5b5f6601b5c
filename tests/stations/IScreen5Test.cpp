// Filling, sauces and eating: the mix goes into the bun, the two sauces are drizzled in
// step with their bars, and the eighth counted bite finishes the level once.
#include <array>
#include <cmath>

#include "app/GameState.hpp"
#include "screens/SettingPenal.hpp"
#include "station_test.hpp"

using namespace e2d;

namespace {

constexpr Vec2 kMixPlateAt{196, 290};
constexpr Vec2 kSauceAt{242, 355};
constexpr Vec2 kBunAt{585, 301};
// Touch points from which the held item first overlaps the hot dog's target.
constexpr Vec2 kMixDrop{420, 300};
// The red and yellow bottles share this point because both are offered at the same place, one
// after the other.
constexpr Vec2 kSauceDrop{530, 355};

enum class Item { Mix, Red, Yellow };

class IScreen5Test : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        open("IScreen5");
        // The items begin 900 points left of their places, off screen, so the sauces are looked up
        // at x = 242 - 900 = -658. Both sit at that same point, and the picture name tells them
        // apart. The pointers are kept, because the sprites later move and change their pictures.
        red_ = sprite("Ketchup_Thumb.png", {kSauceAt.x - 900, kSauceAt.y});
        yellow_ = sprite("Mayonnaise_Thumb.png", {kSauceAt.x - 900, kSauceAt.y});
        mixPlate_ = sprite("plate.png", {kMixPlateAt.x - 900, kMixPlateAt.y});
        bun_ = sprite("IScreen_Bread.png", kBunAt);
        top_ = sprite("IScreen_Bread_up.png", kBunAt);
        ASSERT_TRUE(red_ && yellow_ && mixPlate_ && bun_ && top_);
        // The bars are collected in child order, and the drizzle cases rely on it: index 0 is the
        // red bar and index 1 the yellow one.
        for (const auto& c : top_->children())
            if (auto* bar = dynamic_cast<ProgressTimer*>(c.get())) bars_.push_back(bar);
        ASSERT_EQ(bars_.size(), 2u);
        // The mix is a child of the plate, so it travels and tilts with it; the file check below
        // makes sure that the first child really is the mix.
        mixOnPlate_ = dynamic_cast<Sprite*>(mixPlate_->children().front().get());
        ASSERT_TRUE(mixOnPlate_);
        ASSERT_EQ(mixOnPlate_->file(), "IScreen_Mix.png");
        wait(2.3);  // the mix plate has slid in; touches are on
        expectAt(mixPlate_, kMixPlateAt);
    }

    Sprite* item(Item i) const { return i == Item::Mix ? mixPlate_ : i == Item::Red ? red_ : yellow_; }

    // Picks the item up at its place and drags it onto the hot dog; the last move reaches.
    void drop(Item i) {
        // The start is read from the sprite's current position, so the item must have finished
        // sliding in before this is called.
        Vec2 from = onScreen(item(i));
        Vec2 to = i == Item::Mix ? kMixDrop : kSauceDrop;
        down(from);
        wait(kFrame);
        // A halfway move that must not reach yet: for the mix x is (196 + 420) / 2 = 308, for a
        // sauce (242 + 530) / 2 = 386. The assertion after it shows that the drag ends on the last
        // move and not before.
        move({(from.x + to.x) / 2, from.y});
        ASSERT_TRUE(station().isDragging());
        wait(kFrame);
        move(to);
        EXPECT_FALSE(station().isDragging());
        EXPECT_FALSE(station().touchesOn());
        // The drag is already over here; lifting the finger just leaves no touch open for the next
        // step.
        up(to);
    }

    // Plays the station up to the point where `i` is due and has slid in.
    void reach(Item i) {
        // The mix is already in place after SetUp. The other cases play from the very start, so
        // call this at most once in a test and before any item has been dropped.
        if (i == Item::Mix) return;
        drop(Item::Mix);
        wait(3.0 + 1.1 + kFrame);  // the red sauce is offered 3 s after the drop and slides in
        if (i == Item::Red) return;
        drop(Item::Red);
        // The red sauce takes 0.5 s to tip, 6.0 s to zigzag, 0.5 s to return and 0.5 s until the
        // next step, 7.5 s in all; the yellow bottle then needs 1.1 s to slide in.
        wait(7.5 + 1.1 + kFrame);
    }

    void toEating() {
        reach(Item::Yellow);
        drop(Item::Yellow);
        // The yellow zigzag lasts 6.5 s instead of 6.0 s, which makes the same sum 8.0 s. The
        // render texture that replaces the hot dog is the sign that eating has begun.
        wait(8.0 + kFrame);
        ASSERT_EQ(countOf("RenderTexture"), 1);
    }

    // Counts the eating sound, which is played for counted bites; a tap that cuts a hole outside
    // the zone does not show up here.
    std::size_t bites() const { return events("effect", {{"file", "eat.mp3"}}).size(); }
    std::size_t phaseDones() const { return events("particle", {{"file", "PhaseCompleteParticle.plist"}}).size(); }

    Sprite *red_ = nullptr, *yellow_ = nullptr, *mixPlate_ = nullptr, *mixOnPlate_ = nullptr;
    Sprite *bun_ = nullptr, *top_ = nullptr;
    std::vector<ProgressTimer*> bars_;
};

TEST_F(IScreen5Test, MixTipsIntoTheBunAndTheRedSauceIsOfferedThreeSecondsLater) {
    // Step numbers do not follow the order of play: the mix is step 3, the red sauce 1, the yellow
    // sauce 2, and eating is 3 again. Step 3 alone therefore does not tell the mix from the
    // eating.
    EXPECT_EQ(station().step(), 3);
    Sprite* inBun = sprite("IScreen_Mix.png", kBunAt);
    ASSERT_TRUE(inBun);
    EXPECT_FALSE(inBun->isVisible());
    EXPECT_FALSE(Setting->button(SettingPenal::kNext)->isVisible());
    drop(Item::Mix);
    EXPECT_TRUE(events("effect", {{"file", "tap sound.mp3"}}).empty());  // the plate is taken silently
    // Reaching shows the panel's buttons, the next one still transparent and inert.
    EXPECT_TRUE(Setting->button(SettingPenal::kNext)->isVisible());
    EXPECT_EQ(Setting->button(SettingPenal::kNext)->opacity(), 0);
    wait(0.5);
    EXPECT_NEAR(mixPlate_->rotation(), -80, 0.01);
    expectAt(mixPlate_, {595, 505});
    wait(0.5 + kFrame);
    EXPECT_TRUE(inBun->isVisible());
    EXPECT_FALSE(mixOnPlate_->isVisible());
    wait(1.0);
    EXPECT_NEAR(mixPlate_->rotation(), 0, 0.01);
    expectAt(mixPlate_, kMixPlateAt);
    // Together with the waits above this comes to 2.95 s and one frame after the drop, just short
    // of the 3 s mark; the next 0.1 s crosses it.
    wait(0.95);
    EXPECT_EQ(station().step(), 3);
    EXPECT_FALSE(station().touchesOn());
    wait(0.1);
    EXPECT_EQ(station().step(), 1);
    EXPECT_TRUE(station().touchesOn());
    wait(1.1);
    EXPECT_FALSE(mixPlate_->isVisible());  // slid out to the left
    expectAt(red_, kSauceAt);
    EXPECT_EQ(hints(), (std::vector<std::string>{"Put Mix Vegtables In Bun", "Apply To Red Sauce"}));
}

// ---- the drizzles ----------------------------------------------------------------------

struct Drizzle {
    const char* name;
    Item item;
    // Index into bars_, so it depends on the child order found in SetUp.
    std::size_t bar;
    // The picture while the sauce is held and poured; `thumb` is the one it shows at its place.
    const char* bottle;
    const char* thumb;
    float seconds;  // the zigzag after the tipping, and the bar's growth
    // Where the bottle is when the tipping ends and the zigzag begins, and where the zigzag ends.
    Vec2 first, last;
    int nextStep;
    const char* nextHint;
};

// GoogleTest finds this by argument type, and PrintToStringParamName makes the test's name from
// its output. The names must therefore be unique and free of spaces and punctuation.
void PrintTo(const Drizzle& d, std::ostream* out) { *out << d.name; }

class Drizzles : public IScreen5Test, public ::testing::WithParamInterface<Drizzle> {};

TEST_P(Drizzles, TheBarGrowsInStepWithTheBottlesZigzag) {
    const Drizzle& d = GetParam();
    reach(d.item);
    Sprite* bottle = item(d.item);
    std::size_t tapsBefore = events("effect", {{"file", "tap sound.mp3"}}).size();
    drop(d.item);
    EXPECT_EQ(events("effect", {{"file", "tap sound.mp3"}}).size(), tapsBefore + 1);
    EXPECT_EQ(bottle->file(), d.bottle);
    wait(0.5);
    expectAt(bottle, d.first);
    EXPECT_NEAR(bottle->rotation(), -120, 0.01);
    wait(d.seconds / 2);
    // One frame is about 0.28 percent of a 6 s growth, so a tolerance of 1 allows the bar to be
    // roughly three frames out of step.
    EXPECT_NEAR(bars_[d.bar]->percentage(), 50, 1);
    // Stops one frame before the end, so that the bar is seen below 100 and then exactly full on
    // the frame where the bottle reaches its last point.
    wait(d.seconds / 2 - kFrame);
    EXPECT_LT(bars_[d.bar]->percentage(), 100);
    wait(kFrame);
    EXPECT_FLOAT_EQ(bars_[d.bar]->percentage(), 100);
    expectAt(bottle, d.last);
    if (d.item == Item::Red) shot("IScreen5_red_drizzled.png");
    wait(0.5);
    expectAt(bottle, kSauceAt);
    EXPECT_NEAR(bottle->rotation(), 0, 0.01);
    wait(kFrame);
    EXPECT_EQ(bottle->file(), d.thumb);
    // Brackets the moment when touches come back: this wait ends one frame before `seconds` + 1.5
    // after the drop, and the next one ends one frame after it. For red that moment is 7.5 s.
    wait(0.5 - 2 * kFrame);
    EXPECT_FALSE(station().touchesOn());
    wait(2 * kFrame);
    EXPECT_TRUE(station().touchesOn());
    EXPECT_EQ(station().step(), d.nextStep);
    wait(1.2);
    EXPECT_FALSE(bottle->isVisible());
    EXPECT_EQ(hints().back(), d.nextHint);
    // The sauce has to stay on the bun after its bottle has left.
    EXPECT_FLOAT_EQ(bars_[d.bar]->percentage(), 100);
}

INSTANTIATE_TEST_SUITE_P(IScreen5, Drizzles,
                         ::testing::Values(Drizzle{"red",
                                                   Item::Red,
                                                   0,
                                                   "Ketchup.png",
                                                   "Ketchup_Thumb.png",
                                                   6.0f,
                                                   {565, 364},
                                                   {782, 398},
                                                   2,
                                                   "Apply To Yellow Sauce"},
                                           Drizzle{"yellow",
                                                   Item::Yellow,
                                                   1,
                                                   "Mayonnaise.png",
                                                   "Mayonnaise_Thumb.png",
                                                   6.5f,
                                                   {565, 401},
                                                   {782, 369},
                                                   3,
                                                   "Tap To Eat"}),
                         ::testing::PrintToStringParamName());

// ---- letting go short of the hot dog -------------------------------------------------------

struct LetGo {
    const char* name;
    Item item;
    const char* thumb;  // the picture it shows again (the plate keeps its own)
};

void PrintTo(const LetGo& c, std::ostream* out) { *out << c.name; }

class ItemLetGo : public IScreen5Test, public ::testing::WithParamInterface<LetGo> {};

TEST_P(ItemLetGo, FliesBackShowsItsPictureAgainAndCanBeTakenAgain) {
    const LetGo& c = GetParam();
    reach(c.item);
    Sprite* it = item(c.item);
    Vec2 home = onScreen(it);
    // For the sauces, earlier drops have already shown this button. Hiding it first makes the
    // check below prove that this touch end shows it.
    Setting->button(SettingPenal::kNext)->setVisible(false);
    drag(home, {home.x + 60, 560});
    EXPECT_FALSE(station().isDragging());
    EXPECT_TRUE(Setting->button(SettingPenal::kNext)->isVisible());  // every touch end shows the panel
    EXPECT_FALSE(station().touchesOn());
    wait(0.5 + kFrame);
    expectAt(it, home);
    EXPECT_NEAR(it->rotation(), 0, 0.01);
    EXPECT_EQ(it->file(), c.thumb);
    EXPECT_TRUE(station().touchesOn());
    down(home);
    EXPECT_TRUE(station().isDragging());
    // Taking a sauce swaps its thumbnail for the pouring picture; the plate has no second picture,
    // so it is left out.
    if (c.item != Item::Mix) { EXPECT_NE(it->file(), c.thumb); }
}

INSTANTIATE_TEST_SUITE_P(IScreen5, ItemLetGo,
                         ::testing::Values(LetGo{"mix", Item::Mix, "plate.png"},
                                           LetGo{"red", Item::Red, "Ketchup_Thumb.png"},
                                           LetGo{"yellow", Item::Yellow, "Mayonnaise_Thumb.png"}),
                         ::testing::PrintToStringParamName());

// ---- eating ----------------------------------------------------------------------------------

TEST_F(IScreen5Test, TapsBeforeEatingCutNothing) {
    for (Vec2 p : {Vec2{585, 301}, Vec2{450, 260}}) {
        down(p);
        up(p);
    }
    // The taps above did not advance the station, so the play-through can still start from the
    // mix. The same tap is then tried while a sauce is due.
    reach(Item::Red);
    down({585, 301});
    up({585, 301});
    EXPECT_EQ(countOf("RenderTexture"), 0);
    EXPECT_EQ(bites(), 0u);
    EXPECT_TRUE(bun_->isVisible());
}

TEST_F(IScreen5Test, EighthCountedBiteFinishesTheLevelOnce) {
    // Set to a known value so that the 3 expected at the end shows a real change made by the
    // finish.
    WhichLevel = 2;
    toEating();
    EXPECT_EQ(station().step(), 3);
    EXPECT_TRUE(station().touchesOn());
    // The bun's own sprites are hidden because the snapshot now stands in for them; holes could
    // not show otherwise.
    EXPECT_FALSE(bun_->isVisible());
    EXPECT_FALSE(top_->isVisible());
    // Taps off the zone cut the snapshot but are not counted.
    struct Tap {
        Vec2 at;
        // Running totals expected after this tap, not what the tap itself adds.
        std::size_t bites, phaseDones;
    };
    // The taps probe the zone's edges: x = 374 and 684 count while 373 and 685 do not, and y = 239
    // and 339 count while 355 does not. The tap at (620, 260) is the eighth counted bite and
    // completes the phase; (560, 260) is a ninth, which still counts as a bite but must not
    // complete it again.
    const Tap taps[] = {
        {{200, 500}, 0, 0}, {{585, 355}, 0, 0}, {{374, 239}, 1, 0}, {{684, 339}, 2, 0}, {{373, 300}, 2, 0},
        {{450, 300}, 3, 0}, {{500, 300}, 4, 0}, {{550, 300}, 5, 0}, {{600, 300}, 6, 0}, {{650, 300}, 7, 0},
        {{620, 260}, 8, 1}, {{560, 260}, 9, 1}, {{685, 300}, 9, 1},
    };
    for (const Tap& t : taps) {
        down(t.at);
        up(t.at);
        wait(0.1);
        EXPECT_EQ(bites(), t.bites) << "after a tap at " << t.at.x << "," << t.at.y;
        EXPECT_EQ(phaseDones(), t.phaseDones) << "after a tap at " << t.at.x << "," << t.at.y;
    }
    EXPECT_EQ(events("effect", {{"file", "PARTICLE.mp3"}}).size(), 1u);
    EXPECT_EQ(WhichLevel, 3);
    EXPECT_FLOAT_EQ(ScrollMainten.x, -2 * 1136.0f);
    EXPECT_TRUE(Setting->isOpen());
}

TEST_F(IScreen5Test, SnapshotShowsTheHotDogAndBitesCutHolesAnywhere) {
    if (!drawing()) GTEST_SKIP() << "no headless GL here";
    reach(Item::Yellow);
    drop(Item::Yellow);
    // toEating() cannot be used here, because the colours have to be read while the real sprites
    // are still drawn. The yellow bottle is home after 0.5 + 6.5 + 0.5 = 7.5 s and no longer
    // covers the hot dog.
    wait(7.5 + kFrame);  // the yellow bottle is home; eating starts 0.5 s later
    const std::array<Vec2, 4> onHotDog{Vec2{585, 301}, Vec2{470, 290}, Vec2{700, 310}, Vec2{585, 355}};
    std::array<Rgb, 4> before{};
    for (std::size_t i = 0; i < onHotDog.size(); ++i) before[i] = pixel(onHotDog[i]);
    wait(0.5 + kFrame);
    ASSERT_EQ(countOf("RenderTexture"), 1);
    for (std::size_t i = 0; i < onHotDog.size(); ++i) {
        Rgb now = pixel(onHotDog[i]);
        // The snapshot must look like the sprites it replaces, within 3 colour levels a channel,
        // so that the player sees no change at the switch.
        EXPECT_NEAR(now.r, before[i].r, 3) << i;
        EXPECT_NEAR(now.g, before[i].g, 3) << i;
        EXPECT_NEAR(now.b, before[i].b, 3) << i;
    }
    // What shows under the hot dog: the plate.
    Node* snapshot = nullptr;
    for (const auto& c : station().children())
        if (std::string(c->typeName()) == "RenderTexture") snapshot = c.get();
    ASSERT_TRUE(snapshot);
    // Hidden just long enough to sample the colours beneath it, which are what a hole should
    // reveal.
    snapshot->setVisible(false);
    wait(kFrame);
    std::array<Rgb, 4> plate{};
    for (std::size_t i = 0; i < onHotDog.size(); ++i) plate[i] = pixel(onHotDog[i]);
    snapshot->setVisible(true);
    // If plate and hot dog had the same colour at the first point, the hole check there would pass
    // without any bite.
    ASSERT_NE(plate[0], before[0]);

    // One bite in the zone and one on the bun top outside it: both holes show the plate,
    // the rest of the hot dog is untouched.
    for (Vec2 p : {onHotDog[0], onHotDog[3]}) {
        down(p);
        up(p);
    }
    wait(kFrame);
    shot("IScreen5_bitten.png");
    for (std::size_t i : {0u, 3u}) {
        Rgb now = pixel(onHotDog[i]);
        EXPECT_NEAR(now.r, plate[i].r, 3) << i;
        EXPECT_NEAR(now.g, plate[i].g, 3) << i;
        EXPECT_NEAR(now.b, plate[i].b, 3) << i;
    }
    // These two points lie 115 points left and right of the bites, so neither hole may reach them.
    for (std::size_t i : {1u, 2u}) EXPECT_EQ(pixel(onHotDog[i]), before[i]) << i;
    // Two holes but one bite: (585, 355) lies above the counted zone, so its cut makes no eating
    // sound.
    EXPECT_EQ(bites(), 1u);
}

}  // namespace
