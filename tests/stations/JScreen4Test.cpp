// Rolling the sausage: tortilla, sausage, three taps, serve; three hot dogs.
#include <array>

#include "case_names.hpp"
#include "station_test.hpp"

using namespace e2d;

namespace {

constexpr Vec2 kSidePlate{189, 327};
constexpr Vec2 kRolling{548, 332};
constexpr Vec2 kRollAt{554, 335};
constexpr std::array<Vec2, 3> kSausageAt{Vec2{955, 390}, Vec2{957, 335}, Vec2{966, 280}};
// Where the served hot dogs lie on the serving plate (in its own space), in serving order.
constexpr std::array<Vec2, 3> kServedAt{Vec2{147, 212}, Vec2{135, 148}, Vec2{142, 83}};

class JScreen4Test : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        open("JScreen4");
        filling_ = need("Roll_sausage.png", kRollAt);
        tortilla_ = need("UserMain_Roll_0.png", kRollAt);
        pile_ = need("FryPlant_1.png", kSidePlate);
        for (std::size_t i = 0; i < 3; ++i) sausage_[i] = need("sausage plate.png", kSausageAt[i]);
        serving_ = need("roll_sausage_plate.png", {kSidePlate.x - 900, kSidePlate.y});
        wait(1.5);
    }

    void tortillaAndSausage(std::size_t sausage) {
        bring(kSidePlate, {560, 340});
        waitFor([&] { return station().step() == 2 && station().touchesOn(); });
        bring(kSausageAt[sausage], {560, 350});
        waitFor([&] { return station().step() == 4 && station().touchesOn(); });
    }
    // Taps on the rolling plate, each as soon as touches are back; returns the pictures.
    void rollTap() {
        waitFor([&] { return station().touchesOn(); });
        tap(kRolling);
        tap(kRolling);  // touches are off for a second after a tap: this one is lost
    }
    void serve() {
        wait(1.2);  // the serving plate slides in
        bring(kRollAt, {240, 360});
        waitFor([&] { return station().touchesOn(); }, 5);
    }

    Sprite* filling_ = nullptr;
    Sprite* tortilla_ = nullptr;
    Sprite* pile_ = nullptr;
    Sprite* serving_ = nullptr;
    std::array<Sprite*, 3> sausage_{};
};

TEST_F(JScreen4Test, EachHotDogNeedsExactlyThreeTaps) {
    tortillaAndSausage(1);
    const std::array<const char*, 3> rolled{"UserMain_Roll_1.png", "UserMain_Roll_2.png", "UserMain_Roll_3.png"};
    for (std::size_t t = 0; t < 3; ++t) {
        ASSERT_EQ(station().step(), 4) << "before tap " << t + 1;
        rollTap();
        EXPECT_EQ(filling_->file(), rolled[t]);
        EXPECT_FALSE(tortilla_->isVisible());  // gone at the first tap
    }
    EXPECT_EQ(station().step(), 5);
    EXPECT_EQ(hints().back(), "Tap On Tortilla");
    wait(1.2);
    EXPECT_EQ(hints().back(), "Put hot dog on a plate");
    rollTap();  // a fourth tap rolls nothing more
    EXPECT_EQ(filling_->file(), rolled[2]);
    EXPECT_EQ(station().step(), 5);
}

class JScreen4Orders : public JScreen4Test, public ::testing::WithParamInterface<std::array<std::size_t, 3>> {};

TEST_P(JScreen4Orders, HotDogsFillTheServingPlateInItsOrder) {
    const std::array<const char*, 3> pile{"FryPlant_2.png", "FryPlant_3.png", nullptr};
    std::size_t served = 0;
    for (std::size_t s : GetParam()) {
        waitFor([&] { return station().step() == 1 && station().touchesOn(); });
        wait(1.2);         // the tortilla plate slides back in
        down(kSidePlate);  // taking a tortilla leaves one fewer on the pile
        EXPECT_EQ(pile_->isVisible(), pile[served] != nullptr);
        if (pile[served]) { EXPECT_EQ(pile_->file(), pile[served]); }
        up(kSidePlate);
        wait(0.6);
        tortillaAndSausage(s);
        EXPECT_FALSE(sausage_[s]->isVisible());
        for (int t = 0; t < 3; ++t) rollTap();
        serve();
        ++served;
        for (std::size_t k = 0; k < 3; ++k) {
            auto* dog = static_cast<Sprite*>(serving_->children()[k].get());
            EXPECT_EQ(dog->position(), kServedAt[k]);
            EXPECT_EQ(dog->isVisible(), k < served) << "spot " << k;
        }
    }
    EXPECT_EQ(effects("cheer.mp3"), 1);
    EXPECT_EQ(filling_->opacity(), 250);
    wait(1.5);
    EXPECT_EQ(hints().back(), "Good Job");
}

INSTANTIATE_TEST_SUITE_P(SausageOrders, JScreen4Orders,
                         ::testing::Values(std::array<std::size_t, 3>{0, 1, 2}, std::array<std::size_t, 3>{2, 1, 0}),
                         [](const auto& info) { return hdk_test::numberedName("order", info.param); });

}  // namespace
