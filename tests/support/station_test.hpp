// One station opened straight in a fresh director (see GameTest), with real GL where EGL
// is there, and the questions station tests ask: sprites by picture and place, hint and
// log texts, sounds and effects, nodes by type.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game_test.hpp"
#include "stations/StationScreen.hpp"

class StationTest : public GameTest {
protected:
    StationTest() : GameTest({.gl = true}) {}

    // Opens the station by its class name, as the routing does, and runs one frame.
    void open(const std::string& className);
    StationScreen& station() const { return *station_; }

    // A drag that reaches its target: down, moves one frame apart, up (ignored by then).
    void bring(e2d::Vec2 from, e2d::Vec2 to, int moves = 6) { drag(from, to, moves); }
    // Runs frames until `done` holds, at most `seconds`.
    void waitFor(const std::function<bool()>& done, double seconds = 15);
    // Plays on as a player does, by the station's need(): taps what is to be tapped, brings
    // each item onto its target (stirring there), until the need is `way` with touches on
    // (and its item at rest). That need, or none within `seconds`.
    std::optional<StationScreen::Need> playUntil(StationScreen::Need::Way way, double seconds = 120);
    // The need while touches are on, with an item to drag or stir at rest (a button to
    // tap may pulse); none otherwise.
    std::optional<StationScreen::Need> restingNeed() const;
    // A node's box on screen.
    static e2d::Rect worldBox(const e2d::Node& n);

    // The sprite showing `picture` whose anchor is nearest to `at` on screen (null if none
    // shows it within 2 points).
    e2d::Sprite* sprite(const std::string& picture, e2d::Vec2 at) const;
    // The same, for a sprite the test needs (fails the test when missing).
    e2d::Sprite* need(const std::string& picture, e2d::Vec2 at) const;
    static e2d::Vec2 onScreen(const e2d::Node* n);
    // Where a node's anchor is on screen, within `tolerance` points.
    static void expectAt(const e2d::Node* n, e2d::Vec2 p, float tolerance = 0.01f);
    // Number of nodes of a dump type ("RenderTexture", ...) under the station.
    int countOf(const std::string& type) const;

    // Texts of the hint labels made so far, and of the log lines, in order.
    std::vector<std::string> hints() const;
    std::vector<std::string> logs() const;
    int count(const std::string& ev, const nlohmann::json& match = nlohmann::json::object()) const {
        return int(events(ev, match).size());
    }
    int effects(const std::string& file) const { return count("effect", {{"file", file}}); }

private:
    StationScreen* station_ = nullptr;
};
