// A drag taken off the picture (into the letterbox, past the glass) and ended there: by a
// let-go, or by a cancel (a system gesture, a pointer the page lost). Either way the item
// goes back where it was taken and the next drag can begin, on every station at its first
// drag step.
#include <string>

#include "case_names.hpp"
#include "station_test.hpp"

using namespace e2d;

namespace {

struct CancelCase {
    const char* station;
    Vec2 to;  // where the finger leaves the picture
    bool cancelled;
};

class CancelledDrag : public StationTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledDrag, TheItemGoesBackAsALetGoDoes) {
    const CancelCase& c = GetParam();
    open(c.station);
    const auto first = playUntil(StationScreen::Need::Way::Drag, 60);
    ASSERT_TRUE(first) << c.station << " never asks for a drag";
    const Rect rest = worldBox(*first->item);
    const Vec2 from{rest.midX(), rest.midY()};
    down(from);
    ASSERT_TRUE(station().isDragging());
    move(c.to);  // in one move: the way there passes over no target
    if (c.cancelled) cancel(c.to);
    else up(c.to);
    EXPECT_FALSE(station().isDragging());

    waitFor([&] { return restingNeed().has_value(); }, 5);
    const auto n = restingNeed();
    ASSERT_EQ(n->way, StationScreen::Need::Way::Drag);
    const Rect back = worldBox(*n->item);
    EXPECT_NEAR(back.midX(), rest.midX(), 0.5f);
    EXPECT_NEAR(back.midY(), rest.midY(), 0.5f);
    const nlohmann::json d = dumpOf(station());
    EXPECT_EQ(d["held"], false);
    // And it can be taken again.
    down(from);
    EXPECT_TRUE(station().isDragging());
}

std::vector<CancelCase> cases() {
    std::vector<CancelCase> all;
    for (const char* s : {"JScreen1", "JScreen2", "JScreen3", "JScreen4", "JScreen5", "IScreen1", "IScreen3",
                          "IScrren4", "IScreen5", "RScreen1", "RScreen4"})
        for (bool cancelled : {false, true}) {
            all.push_back({s, {-150, 120}, cancelled});  // the left letterbox
            all.push_back({s, {568, 1000}, cancelled});  // above the top edge
            all.push_back({s, {1300, -40}, cancelled});  // past the bottom right corner
        }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Stations, CancelledDrag, ::testing::ValuesIn(cases()), [](const auto& info) {
    const CancelCase& c = info.param;
    return hdk_test::numberedName(std::string(c.station) + (c.cancelled ? "CancelledAt" : "LetGoAt"), {c.to.x, c.to.y});
});

}  // namespace
