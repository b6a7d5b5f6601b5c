// An item taken while it still slides in: it follows the finger exactly, and let go short
// of its target it lands exactly where it was taken, then slides on to where its entry
// would have ended, so one taken half off the screen's edge does not stay there. On every
// station that slides its items in while touches are on.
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
    Vec2 restAt;               // where its slide in ends
    float fromX, toX;          // it is taken once its anchor is between these, still moving
    std::optional<Vec2> knob;  // tapped first where the stove must be lit
};

class TakeMidSlide : public StationTest, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(TakeMidSlide, FollowsTheFingerGoesBackThenEndsItsSlide) {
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
    float closest = 1e9f;  // nearest to where it was taken on the way back
    for (int i = 0; i < 120; ++i) {
        wait(kFrame);
        closest = std::min(closest, onScreen(item).distance(taken));
    }
    EXPECT_LT(closest, 0.01f);
    expectAt(item, c.restAt);
    const Rect b = item->boundingBox();
    EXPECT_TRUE(b.origin.x >= 0 && b.origin.y >= 0 && b.origin.x + b.size.width <= 1136 &&
                b.origin.y + b.size.height <= 640)
        << "rests with its box at " << b.origin.x << " " << b.origin.y;
    EXPECT_EQ(item->numberOfRunningActions(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Items, TakeMidSlide,
    ::testing::Values(
        TakeCase{"BatterFlourBag", "JScreen1", "flour_Thumb.png", {1707, 400}, {807, 400}, 850, 1050, {}},
        TakeCase{
            "TortillaOilBottle", "JScreen2", "oil_bottle1.png", {1666, 457}, {766, 457}, 850, 1050, Vec2{329, 201}},
        TakeCase{
            "VegetablesOilBottle", "IScreen1", "oil_bottle1.png", {1666, 437}, {766, 437}, 850, 1050, Vec2{329, 201}},
        TakeCase{"ToppingsRedBottle", "JScreen5", "Ketchup_Thumb.png", {-658, 355}, {242, 355}, 100, 300, {}},
        TakeCase{"FillingMixPlate", "IScreen5", "plate.png", {-704, 290}, {196, 290}, 100, 300, {}},
        // Taken as soon as it shows, half off the edge.
        TakeCase{"TortillaOilBottleAtTheEdge",
                 "JScreen2",
                 "oil_bottle1.png",
                 {1666, 457},
                 {766, 457},
                 1060,
                 1120,
                 Vec2{329, 201}},
        TakeCase{"FillingMixPlateAtTheEdge", "IScreen5", "plate.png", {-704, 290}, {196, 290}, 20, 100, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
