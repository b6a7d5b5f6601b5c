/*
 * Sends touches carrying an explicit finger number to the director's events, after converting the
 * test's points to view coordinates, and offers helpers that read recorded events, find sprites
 * and check positions.
 */
#include "Fingers.hpp"

using namespace e2d;

namespace {
Vec2 view(Vec2 p) { return director().view()->toView(p); }
}  // namespace

void Level1Test::down(Vec2 p, int finger) { director().events().touchBegan(finger, view(p)); }
void Level1Test::move(Vec2 p, int finger) { director().events().touchMoved(finger, view(p)); }
void Level1Test::up(Vec2 p, int finger) { director().events().touchEnded(finger, view(p)); }
void Level1Test::cancel(Vec2 p, int finger) { director().events().touchCancelled(finger, view(p)); }

std::vector<std::string> Level1Test::logs() const {
    std::vector<std::string> texts;
    for (const auto& e : events("log")) texts.push_back(e["text"]);
    return texts;
}

Sprite* Level1Test::need(const std::string& picture, Vec2 at) const {
    Sprite* s = sprite(picture, at);
    EXPECT_NE(s, nullptr) << "no " << picture << " at (" << at.x << ", " << at.y << ")";
    return s;
}

void Level1Test::expectAt(const Node* n, Vec2 p) {
    Vec2 at = onScreen(n);
    EXPECT_NEAR(at.x, p.x, 0.01);
    EXPECT_NEAR(at.y, p.y, 0.01);
}

void Level1Test::waitFor(const std::function<bool()>& done, double seconds) {
    // The seconds are cut to whole frames, so the default 15 gives at most 900 waits. `done` runs
    // again in the assertion, so it must bear repeated calls.
    for (int i = 0; i < int(seconds * 60) && !done(); ++i) wait(kFrame);
    ASSERT_TRUE(done());
}
