// Sausage into bun: three hot dogs built one after the other from any bun and any
// sausage; the first two shrink onto the small plates, the third stays and finishes.
#include <array>

#include "app/GameState.hpp"
#include "screens/SettingPenal.hpp"
#include "station_test.hpp"

using namespace e2d;

namespace {

constexpr std::array<Vec2, 3> kBunThumbs{Vec2{148, 335}, Vec2{238, 294}, Vec2{145, 269}};
constexpr std::array<Vec2, 3> kSausageThumbs{Vec2{967, 358}, Vec2{975, 325}, Vec2{978, 284}};
constexpr std::array<Vec2, 2> kSmallPlates{Vec2{387, 370}, Vec2{766, 367}};
constexpr Vec2 kBunAt{585, 301};
constexpr Vec2 kSausageAt{593, 317};
constexpr Vec2 kServingAt{585, 282};
// Touch points from which the dragged sprite first overlaps the serving plate's target.
constexpr Vec2 kBunDrop{470, 340};
constexpr Vec2 kSausageDrop{750, 350};

class IScrren4Test : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        open("IScrren4");
        for (std::size_t i = 0; i < 3; ++i) {
            buns_[i] = sprite("Bread_Thumb.png", kBunThumbs[i]);
            sausages_[i] = sprite("sausage_Thumb.png", kSausageThumbs[i]);
            ASSERT_TRUE(buns_[i] && sausages_[i]);
        }
        bun_ = sprite("IScreen_Bread.png", kBunAt);
        sausage_ = sprite("IScreen_sausage.png", kSausageAt);
        top_ = sprite("IScreen_Bread_up.png", kBunAt);
        serving_ = sprite("plate.png", kServingAt);
        for (std::size_t k = 0; k < 2; ++k) small_[k] = sprite("plate.png", kSmallPlates[k]);
        ASSERT_TRUE(bun_ && sausage_ && top_ && serving_ && small_[0] && small_[1]);
        wait(1.5);  // touches come on
    }

    // A point on thumbnail i that no thumbnail before it covers (they overlap on the plate).
    static Vec2 pointOn(const std::array<Sprite*, 3>& thumbs, std::size_t i) {
        auto box = [](const Sprite* s) {
            Rect b = s->boundingBox();
            return Rect(s->parent()->convertToWorldSpace(b.origin), b.size);
        };
        Rect mine = box(thumbs[i]);
        for (float y = mine.minY() + 4; y < mine.maxY(); y += 4)
            for (float x = mine.minX() + 4; x < mine.maxX(); x += 4) {
                bool covered = false;
                for (std::size_t j = 0; j < i; ++j) covered = covered || box(thumbs[j]).contains({x, y});
                if (!covered) return {x, y};
            }
        ADD_FAILURE() << "thumbnail " << i << " is covered everywhere";
        return mine.origin;
    }

    // Takes a thumbnail and brings it onto the serving plate: the last move reaches.
    void bring(const std::array<Sprite*, 3>& thumbs, std::size_t i, Vec2 drop) {
        Vec2 from = pointOn(thumbs, i);
        down(from);
        wait(kFrame);
        move({(from.x * 3 + drop.x) / 4, from.y});
        ASSERT_TRUE(station().isDragging());
        wait(kFrame);
        move(drop);
        EXPECT_FALSE(station().isDragging());
        EXPECT_FALSE(station().touchesOn());
        up(drop);
    }
    void bringBun(std::size_t i) { bring(buns_, i, kBunDrop); }
    void bringSausage(std::size_t i) { bring(sausages_, i, kSausageDrop); }

    // A whole hot dog at a player's pace (each hint gets the time to show); returns once
    // the next bun may be taken (or the station is done).
    void hotDog(std::size_t bun, std::size_t sausage) {
        bringBun(bun);
        wait(2.0 + 0.5);
        bringSausage(sausage);
        wait(1.0 + kFrame);
    }

    std::array<Sprite*, 3> buns_{}, sausages_{};
    Sprite* bun_ = nullptr;      // the dragged bun, then the bun on the serving plate
    Sprite* sausage_ = nullptr;  // the dragged sausage
    Sprite* top_ = nullptr;
    Sprite* serving_ = nullptr;
    std::array<Sprite*, 2> small_{};
};

// ---- any bun, any sausage, in any order -----------------------------------------------

struct Order {
    std::array<std::size_t, 3> buns, sausages;
};

void PrintTo(const Order& o, std::ostream* out) {
    for (std::size_t i : o.buns) *out << 'b' << i;
    for (std::size_t i : o.sausages) *out << 's' << i;
}

class BunAndSausageOrder : public IScrren4Test, public ::testing::WithParamInterface<Order> {};

TEST_P(BunAndSausageOrder, UsedThumbnailsStayHiddenAndTheThirdHotDogFinishes) {
    const Order& o = GetParam();
    for (std::size_t k = 0; k < 3; ++k) {
        hotDog(o.buns[k], o.sausages[k]);
        for (std::size_t i = 0; i < 3; ++i) {
            bool usedBun = false, usedSausage = false;
            for (std::size_t u = 0; u <= k; ++u) usedBun |= o.buns[u] == i, usedSausage |= o.sausages[u] == i;
            EXPECT_EQ(buns_[i]->isVisible(), !usedBun) << "bun " << i << " after hot dog " << k;
            EXPECT_EQ(sausages_[i]->isVisible(), !usedSausage) << "sausage " << i << " after hot dog " << k;
        }
        wait(1.0);  // the hot dog is on its small plate (or the station is done)
    }
    EXPECT_EQ(events("effect", {{"file", "cheer.mp3"}}).size(), 1u);
    EXPECT_EQ(events("particle", {{"file", "Viewcopmlet.plist"}}).size(), 1u);
    EXPECT_EQ(Setting->button(SettingPenal::kNext)->opacity(), 255);
    // The third hot dog stays in the middle, full size; both small plates show theirs.
    for (Sprite* part : {bun_, sausage_, top_, serving_}) EXPECT_TRUE(part->isVisible());
    expectAt(bun_, kBunAt);
    expectAt(sausage_, kSausageAt);
    expectAt(top_, kBunAt);
    EXPECT_FLOAT_EQ(bun_->scale(), 0.8f);
    EXPECT_FLOAT_EQ(serving_->scale(), 1.0f);
    for (Sprite* plate : small_) EXPECT_TRUE(plate->isVisible());

    // Touches are back, but nothing is left to take.
    wait(1.5);
    EXPECT_TRUE(station().touchesOn());
    for (Vec2 p : kSausageThumbs) {
        drag(p, kSausageDrop);
        EXPECT_FALSE(station().isDragging());
    }
    EXPECT_EQ(station().step(), 2);
    EXPECT_EQ(events("effect", {{"file", "cheer.mp3"}}).size(), 1u);
    EXPECT_EQ(hints(),
              (std::vector<std::string>{"Put Bun In Plate", "Put Sausage In Bun", "Put Bun In Plate",
                                        "Put Sausage In Bun", "Put Bun In Plate", "Put Sausage In Bun", "Good Job"}));
}

INSTANTIATE_TEST_SUITE_P(IScrren4, BunAndSausageOrder,
                         ::testing::Values(Order{{0, 1, 2}, {0, 1, 2}}, Order{{2, 0, 1}, {1, 2, 0}},
                                           Order{{1, 2, 0}, {2, 0, 1}}),
                         ::testing::PrintToStringParamName());

// ---- timing of one hot dog --------------------------------------------------------------

TEST_F(IScrren4Test, BunLandsThenTheSausageIsDueTwoSecondsAfterTheDrop) {
    EXPECT_EQ(station().step(), 1);
    bringBun(1);
    EXPECT_TRUE(bun_->isVisible());
    EXPECT_FALSE(buns_[1]->isVisible());
    EXPECT_TRUE(events("effect", {{"file", "tap sound.mp3"}}).empty());  // no sound on pick-up
    wait(1.0);
    expectAt(bun_, kBunAt);
    wait(0.95);
    EXPECT_EQ(station().step(), 1);
    EXPECT_FALSE(station().touchesOn());
    wait(0.1);
    EXPECT_EQ(station().step(), 2);
    EXPECT_TRUE(station().touchesOn());
    expectAt(bun_, kBunAt);  // it stays as the bun of the hot dog being built
}

TEST_F(IScrren4Test, TheFirstTwoHotDogsShrinkOntoTheSmallPlatesInTurn) {
    for (std::size_t k = 0; k < 2; ++k) {
        bringBun(k);
        wait(2.0 + kFrame);
        bringSausage(k);
        wait(1.0 - kFrame);
        EXPECT_FALSE(top_->isVisible());
        wait(2 * kFrame);
        // Closed and on its way: the next bun is already due and touches are on.
        EXPECT_TRUE(top_->isVisible());
        EXPECT_EQ(station().step(), 1);
        EXPECT_TRUE(station().touchesOn());
        wait(0.5);
        for (Sprite* part : {bun_, sausage_, top_}) {
            EXPECT_LT(part->scale(), 0.8f);
            EXPECT_GT(part->scale(), 0.5f);
        }
        EXPECT_LT(serving_->scale(), 1.0f);
        if (k == 0) shot("IScrren4_flying.png");
        wait(0.5);
        // On the small plate now; the serving plate is back and wobbles to full size.
        EXPECT_TRUE(small_[k]->isVisible());
        EXPECT_EQ(small_[k]->children().size(), 3u);
        if (k == 0) { EXPECT_FALSE(small_[1]->isVisible()); }
        for (Sprite* part : {bun_, sausage_, top_}) {
            EXPECT_FALSE(part->isVisible());
            EXPECT_FLOAT_EQ(part->scale(), 0.8f);
        }
        expectAt(top_, kBunAt);
        expectAt(serving_, kServingAt);
        EXPECT_TRUE(serving_->isVisible());
        wait(1.25);
        EXPECT_FLOAT_EQ(serving_->scaleX(), 1.0f);
        EXPECT_FLOAT_EQ(serving_->scaleY(), 1.0f);
    }
    shot("IScrren4_two_done.png");
}

// A bun may be taken while the last hot dog is still flying with that very sprite: the
// player gets it at full size and it stays with the next hot dog.
TEST_F(IScrren4Test, BunTakenWhileTheLastHotDogFliesStaysInHand) {
    hotDog(0, 0);
    wait(0.3);
    Vec2 hold{300, 520};
    down(pointOn(buns_, 1));
    wait(kFrame);
    move(hold);
    EXPECT_TRUE(station().isDragging());
    wait(0.8);  // the flight ends meanwhile
    EXPECT_TRUE(small_[0]->isVisible());
    EXPECT_TRUE(bun_->isVisible());
    EXPECT_FLOAT_EQ(bun_->scale(), 0.8f);
    expectAt(bun_, hold);
    move(kBunDrop);
    EXPECT_FALSE(station().isDragging());
    wait(2.0 + kFrame);
    EXPECT_EQ(station().step(), 2);
    expectAt(bun_, kBunAt);
    EXPECT_TRUE(bun_->isVisible());
    bringSausage(1);
    wait(1.0 + kFrame);
    EXPECT_TRUE(top_->isVisible());
    wait(1.0);
    EXPECT_TRUE(small_[1]->isVisible());
}

// ---- letting go short of the serving plate ------------------------------------------------

struct LetGo {
    const char* what;
    bool sausage;
    std::size_t index;
    Vec2 away;  // where it is let go, short of the serving plate
};

void PrintTo(const LetGo& c, std::ostream* out) { *out << c.what; }

class BunOrSausageLetGo : public IScrren4Test, public ::testing::WithParamInterface<LetGo> {};

TEST_P(BunOrSausageLetGo, FliesBackAndItsThumbnailReappears) {
    const LetGo& c = GetParam();
    if (c.sausage) {
        bringBun(0);
        wait(2.0 + kFrame);
    }
    auto& thumbs = c.sausage ? sausages_ : buns_;
    Sprite* held = c.sausage ? sausage_ : bun_;
    Vec2 home = onScreen(thumbs[c.index]);
    drag(pointOn(thumbs, c.index), c.away);
    EXPECT_FALSE(station().isDragging());
    EXPECT_FALSE(station().touchesOn());
    EXPECT_FALSE(thumbs[c.index]->isVisible());
    wait(0.5 + kFrame);
    EXPECT_TRUE(station().touchesOn());
    EXPECT_TRUE(thumbs[c.index]->isVisible());
    EXPECT_FALSE(held->isVisible());
    expectAt(held, home);
    EXPECT_EQ(station().step(), c.sausage ? 2 : 1);
    // ... and it can be taken again.
    down(pointOn(thumbs, c.index));
    EXPECT_TRUE(station().isDragging());
    EXPECT_FALSE(thumbs[c.index]->isVisible());
}

INSTANTIATE_TEST_SUITE_P(IScrren4, BunOrSausageLetGo,
                         ::testing::Values(LetGo{"bun0", false, 0, {200, 520}}, LetGo{"bun2", false, 2, {300, 120}},
                                           LetGo{"sausage1", true, 1, {1000, 560}},
                                           LetGo{"sausage2", true, 2, {880, 120}}),
                         ::testing::PrintToStringParamName());

}  // namespace
