/*
 * Plays one station inside a director on simulated time, feeding it touches and reading back its
 * node tree, recorded events and pixels. Touches go in as design points and are converted to view
 * coordinates. The lookups walk the tree under the station that open() stored, so open() has to
 * succeed before they are used. Without headless GL the renderer stays null and the tests still
 * run, minus their pixel checks.
 */
#include "StationFixture.hpp"

#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>

#include "screens/SceneRegistry.hpp"

using namespace e2d;

std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "(" << c.r << "," << c.g << "," << c.b << ")"; }

void StationTest::SetUp() {
    std::string error;
    gl_ = hdk::egl::HeadlessGl::create(1136, 640, error);
    if (gl_) renderer_ = makeGlRenderer(Size(1136, 640));
    else std::cerr << "no headless GL (" << error << "): pixel checks are skipped\n";
    ScreenTest::SetUp();
    // Attached after the base SetUp because that is what brings up the director.
    if (renderer_) director().setRenderer(renderer_.get());
}

void StationTest::TearDown() {
    ScreenTest::TearDown();
    // The renderer goes before the GL context it was made in, and after the base teardown has
    // finished with it.
    renderer_.reset();
    gl_.reset();
}

void StationTest::open(const std::string& className) {
    Ptr<Scene> scene = makeScene(className);
    // A failed ASSERT returns from open() alone, so the calling test carries on with station_
    // unset.
    ASSERT_TRUE(scene) << className << " is not registered";
    ASSERT_FALSE(scene->children().empty());
    station_ = dynamic_cast<StationScreen*>(scene->children().front().get());
    ASSERT_NE(station_, nullptr) << className << " is not a station";
    show(scene);
}

void StationTest::down(Vec2 p) { director().events().touchBegan(0, director().view()->toView(p)); }
void StationTest::move(Vec2 p) { director().events().touchMoved(0, director().view()->toView(p)); }
void StationTest::up(Vec2 p) { director().events().touchEnded(0, director().view()->toView(p)); }

void StationTest::drag(Vec2 from, Vec2 to, int moves) {
    down(from);
    for (int i = 1; i <= moves; ++i) {
        wait(1.0 / 60);
        // With 10 moves f runs 0.1, 0.2 up to exactly 1, so the last move lands on the target
        // before the finger lifts.
        float f = float(i) / float(moves);
        move({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    up(to);
}

Vec2 StationTest::onScreen(const Node* n) { return n->parent()->convertToWorldSpace(n->position()); }

namespace {
void walk(const Node* n, const std::function<void(const Node*)>& fn) {
    fn(n);
    for (const auto& c : n->children()) walk(c.get(), fn);
}
}  // namespace

Sprite* StationTest::sprite(const std::string& picture, Vec2 at) const {
    Sprite* best = nullptr;
    float bestDistance = 2;
    walk(station_, [&](const Node* n) {
        auto* s = dynamic_cast<const Sprite*>(n);
        if (!s || s->file() != picture) return;
        Vec2 p = onScreen(s);
        float d = std::hypot(p.x - at.x, p.y - at.y);
        // The limit shrinks to each match's distance; on a tie the node visited later wins.
        if (d <= bestDistance) best = const_cast<Sprite*>(s), bestDistance = d;
    });
    return best;
}

int StationTest::countOf(const std::string& type) const {
    int n = 0;
    walk(station_, [&](const Node* node) { n += type == node->typeName(); });
    return n;
}

std::vector<std::string> StationTest::hints() const {
    std::vector<std::string> texts;
    for (const auto& e : events("label")) texts.push_back(e["text"]);
    return texts;
}

Rgb StationTest::pixel(Vec2 p) const {
    std::vector<std::uint8_t> px = renderer_->readPixels();
    // Design y grows upwards while rows count from the top: y 0 reads row 639, y 639 reads row 0.
    // Points must lie inside 1136 by 640, and drawing() must be true.
    int x = int(p.x), y = 639 - int(p.y);
    const std::uint8_t* c = &px[(std::size_t(y) * 1136 + std::size_t(x)) * 4];
    return {c[0], c[1], c[2]};
}

void StationTest::shot(const std::string& name) const {
    if (!gl_) return;
    std::filesystem::create_directories(HDK_SHOTS_DIR);
    std::string error;
    EXPECT_TRUE(gl_->writePng((std::filesystem::path(HDK_SHOTS_DIR) / name).string(), error)) << error;
}
