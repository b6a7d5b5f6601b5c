// What the level-1 tests add to the station fixture: touches by finger, the trace's
// sound and log events, and the counts that tell a completion happened once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "StationFixture.hpp"

class Level1Test : public StationTest {
protected:
    static constexpr double kFrame = 1.0 / 60;

    void down(e2d::Vec2 p, int finger);
    void move(e2d::Vec2 p, int finger);
    void up(e2d::Vec2 p, int finger);
    void cancel(e2d::Vec2 p, int finger);
    using StationTest::down;
    using StationTest::move;
    using StationTest::up;
    // A drag that reaches its target: down, moves one frame apart, up (ignored by then).
    void bring(e2d::Vec2 from, e2d::Vec2 to, int moves = 6) { drag(from, to, moves); }

    int count(const std::string& ev, const nlohmann::json& match = nlohmann::json::object()) const {
        return int(events(ev, match).size());
    }
    int effects(const std::string& file) const { return count("effect", {{"file", file}}); }
    std::vector<std::string> logs() const;
    // Where a node's anchor is on screen, within a hundredth of a point.
    static void expectAt(const e2d::Node* n, e2d::Vec2 p);
    // Runs frames until `done` holds, at most `seconds`.
    void waitFor(const std::function<bool()>& done, double seconds = 15);
    // The sprite at `at` on screen, which the test needs (fails the test when missing).
    e2d::Sprite* need(const std::string& picture, e2d::Vec2 at) const;
};
