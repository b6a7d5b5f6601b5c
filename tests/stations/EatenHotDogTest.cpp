// Eating on the three stations that end with it: each bite shows what lies below the hot
// dog (the plate, as it is drawn), and a bite near an edge of the hot dog takes the edge
// along: no strip of crust and outline is left lying on the plate between it and the edge.
#include <algorithm>
#include <vector>

#include "station_test.hpp"

using namespace e2d;

namespace {

struct BiteCase {
    const char* station;
    std::vector<Vec2> bites;  // as the level scenarios take them, up to the eighth counted one
};

class EatenHotDog : public StationTest, public ::testing::WithParamInterface<BiteCase> {
protected:
    Node* snapshot() const {
        for (const auto& c : station().children())
            if (std::string(c->typeName()) == "RenderTexture") return c.get();
        return nullptr;
    }
    static bool near(Rgb a, Rgb b, int by = 3) {
        return std::abs(a.r - b.r) <= by && std::abs(a.g - b.g) <= by && std::abs(a.b - b.b) <= by;
    }
};

TEST_P(EatenHotDog, ShowThePlateAndLeaveNoStrayOutline) {
    if (!drawing()) GTEST_SKIP() << "no headless GL here";
    const BiteCase& c = GetParam();
    open(c.station);
    ASSERT_TRUE(playUntil(StationScreen::Need::Way::Bite, 240)) << c.station << " never comes to its eating";
    Node* cut = snapshot();
    ASSERT_NE(cut, nullptr);

    // The plate as it is drawn (the snapshot hidden), and where the hot dog covers it.
    constexpr int kX0 = 300, kX1 = 840, kY0 = 150, kY1 = 520;
    auto grab = [&] {
        std::vector<Rgb> p;
        for (int y = kY0; y < kY1; ++y)
            for (int x = kX0; x < kX1; ++x) p.push_back(pixel({x + 0.5f, y + 0.5f}));
        return p;
    };
    auto at = [&](const std::vector<Rgb>& p, int x, int y) {
        return p[std::size_t((y - kY0) * (kX1 - kX0) + x - kX0)];
    };
    const std::vector<Rgb> whole = grab();
    cut->setVisible(false);
    wait(kFrame);
    const std::vector<Rgb> plate = grab();
    cut->setVisible(true);
    // The hot dog's box, by what it covers (a plate drawn into the snapshot too shows its
    // light shadows a little darker).
    int top = kY0, bottom = kY1;
    for (int y = kY0; y < kY1; ++y)
        for (int x = kX0; x < kX1; ++x)
            if (!near(at(whole, x, y), at(plate, x, y), 40)) {
                top = std::max(top, y);
                bottom = std::min(bottom, y);
            }
    ASSERT_LT(bottom, top) << "the snapshot shows no hot dog";

    for (Vec2 p : c.bites) tap(p);
    wait(kFrame);  // seven counted: the celebration's confetti is not falling over the plate yet
    ASSERT_EQ(effects("eat.mp3"), 7);
    shot(std::string("eaten-") + c.station + ".png");
    const std::vector<Rgb> eaten = grab();
    for (Vec2 p : c.bites) {
        const int x0 = int(p.x), y0 = int(p.y);
        EXPECT_TRUE(near(at(eaten, x0, y0), at(plate, x0, y0))) << "the plate does not show at " << x0 << " " << y0;
        // Within a bite's height of the hot dog's top or bottom, the bite reaches it.
        std::vector<std::pair<int, int>> spans;
        if (top - y0 < 90) spans.emplace_back(y0, top);
        if (y0 - bottom < 90) spans.emplace_back(bottom, y0);
        for (int x = x0 - 20; x <= x0 + 20; x += 5)
            for (const auto& [from, to] : spans)
                for (int y = from; y <= to; ++y)
                    if (!near(at(eaten, x, y), at(plate, x, y))) {
                        ADD_FAILURE() << "left of the hot dog at " << x << " " << y << " beside the bite at " << x0
                                      << " " << y0;
                        y = to, x = x0 + 20;
                    }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stations, EatenHotDog,
    ::testing::Values(
        BiteCase{"JScreen5",
                 {{420, 300}, {460, 290}, {500, 300}, {540, 290}, {200, 500}, {580, 300}, {620, 290}, {660, 300}}},
        BiteCase{"IScreen5",
                 {{420, 300}, {470, 290}, {520, 300}, {585, 360}, {560, 290}, {600, 300}, {640, 290}, {500, 260}}},
        BiteCase{"RScreen4",
                 {{529, 364}, {470, 330}, {600, 330}, {690, 300}, {420, 300}, {650, 380}, {560, 420}, {500, 300}}}),
    [](const auto& info) { return std::string(info.param.station); });

}  // namespace
