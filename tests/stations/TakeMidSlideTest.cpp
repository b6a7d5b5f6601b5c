// An item taken while it still slides in: it follows the finger exactly, and let go short
// of its target it lands exactly where it was taken, on every station that slides its
// items in while touches are on.
#include <algorithm>
#include <optional>

#include "station_test.hpp"

using namespace e2d;

namespace {

struct TakeCase {
    const char* name;
    const char* station;
    const char* picture;
    Vec2 waitingAt;            // where the item waits off screen before it slides in
    float fromX, toX;          // it is taken once its anchor is between these, still moving
    std::optional<Vec2> knob;  // tapped first where the stove must be lit
};

class TakeMidSlide : public StationTest, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(TakeMidSlide, FollowsTheFingerAndGoesBackToWhereItWasTaken) {
    const TakeCase& c = GetParam();
    open(c.station);
    Sprite* item = need(c.picture, c.waitingAt);
    ASSERT_NE(item, nullptr);
    if (c.knob) tap(*c.knob);
    waitFor([&] {
        const float x = onScreen(item).x;
        return station().touchesOn() && item->numberOfRunningActions() > 0 && x >= c.fromX && x <= c.toX;
    });
    const Vec2 taken = onScreen(item);
    down(taken);
    ASSERT_TRUE(station().isDragging());
    float drift = 0;  // farthest from the finger while held
    for (int i = 1; i <= 10; ++i) {
        const Vec2 finger = taken + Vec2(0, -40) * (float(i) / 10);
        move(finger);
        wait(kFrame);
        drift = std::max(drift, onScreen(item).distance(finger));
    }
    EXPECT_LT(drift, 0.01f);
    up(taken + Vec2(0, -40));
    wait(2);
    expectAt(item, taken);
}

INSTANTIATE_TEST_SUITE_P(
    Items, TakeMidSlide,
    ::testing::Values(
        TakeCase{"BatterFlourBag", "JScreen1", "flour_Thumb.png", {1707, 400}, 850, 1050, {}},
        TakeCase{"TortillaOilBottle", "JScreen2", "oil_bottle1.png", {1666, 457}, 850, 1050, Vec2{329, 201}},
        TakeCase{"VegetablesOilBottle", "IScreen1", "oil_bottle1.png", {1666, 437}, 850, 1050, Vec2{329, 201}},
        TakeCase{"ToppingsRedBottle", "JScreen5", "Ketchup_Thumb.png", {-658, 355}, 100, 300, {}},
        TakeCase{"FillingMixPlate", "IScreen5", "plate.png", {-704, 290}, 100, 300, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
