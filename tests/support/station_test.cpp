/*
 * Opens one station, looks things up in its node tree and plays it by touch. open() has to come
 * first, since it sets the station_ that the lookups and need queries read. playUntil() asks
 * restingNeed() what the station wants, answers with one tap or drag, and asks again until the
 * wanted step comes up.
 */
#include "station_test.hpp"

#include <cmath>

#include "screens/SceneRegistry.hpp"

using namespace e2d;

void StationTest::open(const std::string& className) {
    Ptr<Scene> scene = makeScene(className);
    ASSERT_TRUE(scene) << className << " is not registered";
    ASSERT_FALSE(scene->children().empty());
    // The station is expected as the scene's first child. This pointer does not own it: the scene
    // keeps it alive.
    station_ = dynamic_cast<StationScreen*>(scene->children().front().get());
    ASSERT_NE(station_, nullptr) << className << " is not a station";
    show(scene);
}

void StationTest::waitFor(const std::function<bool()>& done, double seconds) {
    // The condition is tested before each frame, so one that already holds costs no time. It is
    // called once more by the assertion, so it must give the same answer when asked twice.
    for (int i = 0; i < int(seconds * 60) && !done(); ++i) wait(kFrame);
    ASSERT_TRUE(done());
}

Rect StationTest::worldBox(const Node& n) {
    const Size s = n.contentSize();
    return n.nodeToWorldTransform().apply(Rect(0, 0, s.width, s.height));
}

std::optional<StationScreen::Need> StationTest::restingNeed() const {
    using Way = StationScreen::Need::Way;
    auto n = station().need();
    if (!n || !station().touchesOn()) return std::nullopt;
    if (n->way == Way::Drag || n->way == Way::Stir)
        for (const Node* p = n->item; p && p != station_; p = p->parent())
            if (p->numberOfRunningActions() > 0) return std::nullopt;
    return n;
}

std::optional<StationScreen::Need> StationTest::playUntil(StationScreen::Need::Way way, double seconds) {
    using Way = StationScreen::Need::Way;
    const double until = now() + seconds;
    while (now() < until) {
        const auto n = restingNeed();
        if (!n) {
            wait(kFrame);
            continue;
        }
        // Returned before acting on it, so the test performs this step itself. It also comes
        // before the Bite check, so asking for Bite gives that need and not none.
        if (n->way == way) return n;
        if (n->way == Way::Bite) return std::nullopt;  // nothing comes after the eating
        const Rect b = worldBox(*n->item);
        const Vec2 item{b.midX(), b.midY()};
        if (n->way == Way::Tap) {
            tap(item);
            wait(0.6);  // what the tap starts (a topping flying in) is under way
            continue;
        }
        // The target is given in the station's own coordinates, while touches need screen points.
        const Rect t = station().nodeToWorldTransform().apply(n->target);
        const Vec2 target{t.midX(), t.midY()};
        down(item);
        // Stops early once the station ends the drag itself, for instance when the item has
        // arrived.
        for (int k = 1; k <= 12 && station().isDragging(); ++k) {
            wait(kFrame);
            move(item + (target - item) * (float(k) / 12));
        }
        // At most 300 frames, 5 s of stirring. The finger visits (-6, 4), (6, 4), (-6, -4) and (6,
        // -4) around the target in turn, so each move covers at least 12 points.
        for (int k = 0; n->way == Way::Stir && k < 300 && station().isDragging(); ++k) {
            wait(kFrame);
            move(target + Vec2(k % 2 ? 6.0f : -6.0f, k % 4 < 2 ? 4.0f : -4.0f));
        }
        up(target);
        wait(0.1);
    }
    return std::nullopt;
}

namespace {
void walk(const Node* n, const std::function<void(const Node*)>& fn) {
    fn(n);
    for (const auto& c : n->children()) walk(c.get(), fn);
}
}  // namespace

Sprite* StationTest::sprite(const std::string& picture, Vec2 at) const {
    Sprite* best = nullptr;
    // Starting at the limit makes one comparison serve both rules: farther than 2 points is
    // refused, and each match narrows the distance. On a tie the sprite walked last wins.
    float bestDistance = 2;
    walk(station_, [&](const Node* n) {
        auto* s = dynamic_cast<const Sprite*>(n);
        if (!s || s->file() != picture) return;
        const Vec2 p = onScreen(s);
        const float d = std::hypot(p.x - at.x, p.y - at.y);
        if (d <= bestDistance) best = const_cast<Sprite*>(s), bestDistance = d;
    });
    return best;
}

Sprite* StationTest::need(const std::string& picture, Vec2 at) const {
    Sprite* s = sprite(picture, at);
    // Does not stop the test, so the caller must still check for null.
    EXPECT_NE(s, nullptr) << "no " << picture << " at (" << at.x << ", " << at.y << ")";
    return s;
}

Vec2 StationTest::onScreen(const Node* n) { return n->parent()->convertToWorldSpace(n->position()); }

void StationTest::expectAt(const Node* n, Vec2 p, float tolerance) {
    const Vec2 at = onScreen(n);
    EXPECT_NEAR(at.x, p.x, tolerance);
    EXPECT_NEAR(at.y, p.y, tolerance);
}

int StationTest::countOf(const std::string& type) const {
    int n = 0;
    // Adds 1 for each match; the station itself is counted too, as the walk starts with it.
    walk(station_, [&](const Node* node) { n += type == node->typeName(); });
    return n;
}

std::vector<std::string> StationTest::hints() const {
    std::vector<std::string> texts;
    for (const TraceEvent& e : events("label")) texts.push_back(e.fields["text"]);
    return texts;
}

std::vector<std::string> StationTest::logs() const {
    std::vector<std::string> texts;
    for (const TraceEvent& e : events("log")) texts.push_back(e.fields["text"]);
    return texts;
}
