// Cooking the sausage: three raw sausages in any order fill the left plate in its order.
#include <array>

#include "case_names.hpp"
#include "station_test.hpp"

using namespace e2d;

namespace {

// An index names the same raw sausage here, in kRawTouch and in raw_, so the orders given to the
// suite below are indexes into all three.
constexpr std::array<Vec2, 3> kRawAt{Vec2{967, 358}, Vec2{975, 325}, Vec2{978, 284}};
// A point on each raw sausage that no sausage of a lower index covers.
constexpr std::array<Vec2, 3> kRawTouch{Vec2{967, 370}, Vec2{975, 325}, Vec2{978, 284}};
// Indexed by delivery, not by raw sausage: whichever sausage is delivered third lies at {186,
// 288}.
constexpr std::array<Vec2, 3> kCookedAt{Vec2{186, 359}, Vec2{191, 329}, Vec2{186, 288}};
constexpr Vec2 kOnStove{593, 317};
constexpr Vec2 kStoveDrop{600, 350};
constexpr Vec2 kPlateDrop{230, 350};

class JScreen3Test : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        open("JScreen3");
        // The raw sausages and the one on the stove share a picture, so position is what tells
        // them apart. They have to be looked up here, before a test moves anything.
        for (std::size_t i = 0; i < 3; ++i) {
            raw_[i] = need("sausage1.png", kRawAt[i]);
            cooked_[i] = need("sausage2.png", kCookedAt[i]);
        }
        pan_ = need("sausage1.png", kOnStove);
        wait(1.5);
    }

    // Touches being off right after the drop shows that the stove took the sausage; the wait then
    // lasts until the cooked sausage can be picked up at step 2.
    void cook(Vec2 from) {
        bring(from, kStoveDrop);
        ASSERT_FALSE(station().touchesOn());
        waitFor([&] { return station().step() == 2 && station().touchesOn(); });
    }
    // Waits for touches alone and not for a step, because the step is still 2 after the last
    // delivery.
    void deliver() {
        bring(kOnStove, kPlateDrop);
        waitFor([&] { return station().touchesOn(); });
    }

    std::array<Sprite*, 3> raw_{};
    std::array<Sprite*, 3> cooked_{};
    // One sprite stands in for whichever sausage is held or cooking, while that sausage's own raw_
    // sprite is hidden.
    Sprite* pan_ = nullptr;
};

class JScreen3Orders : public JScreen3Test, public ::testing::WithParamInterface<std::array<std::size_t, 3>> {};

TEST_P(JScreen3Orders, CookedSausagesFillThePlateInItsOrder) {
    std::size_t delivered = 0;
    for (std::size_t i : GetParam()) {
        cook(kRawTouch[i]);
        EXPECT_FALSE(raw_[i]->isVisible());
        EXPECT_EQ(hints().back(), "Sausage Put On Plat");
        deliver();
        ++delivered;
        // With order {2, 0, 1}, sausage 2 is delivered first, yet slot 0 is the one that must
        // appear: delivered is 1, so just k = 0 is expected to be visible.
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(cooked_[k]->isVisible(), k < delivered) << "slot " << k;
        expectAt(cooked_[delivered - 1], kCookedAt[delivered - 1]);
    }
    EXPECT_EQ(effects("cheer.mp3"), 1);
    EXPECT_EQ(pan_->opacity(), 250);
    wait(1.5);
    EXPECT_EQ(hints().back(), "Good Job");
    // No fourth delivery: the hidden pan sausage can be moved but lands nowhere.
    bring(pan_->position(), kPlateDrop);
    // Leaves time for a wrong landing to show before the checks that nothing changed.
    wait(2);
    EXPECT_EQ(effects("cheer.mp3"), 1);
    EXPECT_EQ(station().step(), 2);
}

INSTANTIATE_TEST_SUITE_P(RawOrders, JScreen3Orders,
                         ::testing::Values(std::array<std::size_t, 3>{0, 1, 2}, std::array<std::size_t, 3>{2, 0, 1},
                                           std::array<std::size_t, 3>{1, 2, 0}),
                         [](const auto& info) { return hdk_test::numberedName("order", info.param); });

TEST_F(JScreen3Test, ATouchSkipsTakenSausagesAndALetGoReturnsToItsOwnPlace) {
    cook(kRawTouch[0]);
    deliver();
    // Where sausage 0 lay, sausage 1 shows through below it: that one is taken.
    Vec2 overlap{970, 340};
    down(overlap);
    EXPECT_FALSE(raw_[1]->isVisible());
    wait(kFrame);
    move({800, 340});
    up({800, 340});  // short of the stove
    wait(0.6);
    EXPECT_TRUE(raw_[1]->isVisible());
    EXPECT_FALSE(raw_[0]->isVisible());
    EXPECT_FALSE(pan_->isVisible());
    // The hidden sprite rests where sausage 1 lay, which shows that the way back depends on the
    // sausage taken.
    expectAt(pan_, kRawAt[1]);
}

TEST_F(JScreen3Test, CookingTakesNoTouchesAndALetGoOnTheStoveKeepsTheBrowning) {
    bring(kRawTouch[2], kStoveDrop);
    wait(3);
    tap(kOnStove);
    EXPECT_FALSE(station().isDragging());
    EXPECT_EQ(hints().back(), "Sausage Put On Stove");
    waitFor([&] { return station().step() == 2 && station().touchesOn(); });
    // The browning is the first child of the pan sausage. It is read again after the let-go, since
    // going back to the stove must not reset it.
    auto* browning = static_cast<Sprite*>(pan_->children().front().get());
    EXPECT_EQ(browning->opacity(), 255);
    down(kOnStove);
    wait(kFrame);
    move({400, 400});
    up({400, 400});
    wait(0.6);
    expectAt(pan_, kOnStove);
    EXPECT_EQ(browning->opacity(), 255);
    EXPECT_EQ(station().step(), 2);
}

}  // namespace
