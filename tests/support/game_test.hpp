// A fresh game per test on simulated time (frames of 1/60 s), started as every host
// starts the game (platform/bootstrap): the built assets, a settings file in a folder of the
// test's own, the recording audio, settings and host, and every event kept as the headless
// trace has it. Touches go in at design points.
//
// With real GL the renderer is attached but frames are not drawn as time runs: drawing
// through software GL is most of a frame's cost and changes nothing in the game. Reading
// pixels or taking a shot draws the frame as it stands, once per frame run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <e2d/e2d.hpp>
#include <e2d/gl_renderer.hpp>

#include "bootstrap.hpp"
#include "egl/headless_gl.hpp"
#include "trace.hpp"

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rgb& c);

struct GameSetup {
    // False: the director starts without a view, as a desktop host launches the app (its
    // start sequence makes one).
    bool viewReady = true;
    // Real GL on headless EGL where a display can be had (see GameTest::drawing()).
    bool gl = false;
};

class GameTest : public ::testing::Test {
public:
    static constexpr double kFrame = 1.0 / 60;

protected:
    explicit GameTest(GameSetup setup = {}) : setup_(setup) {}
    void SetUp() override;
    void TearDown() override;

    // (Re)starts the game on the test's data folder through the bootstrap: a new process's
    // launch on the same settings, the game's state as a new process has it. The host is
    // the headless recording host unless one is given.
    void startDirector(std::unique_ptr<e2d::HostCalls> host = nullptr);
    // The game's start sequence, as a host runs it after the start (LaunchTest).
    bool launch() { return game_->launch(); }
    e2d::Application& app() const { return *game_->app(); }
    // The built asset folder, which the director uses unless `assets_` names another.
    static std::filesystem::path builtAssets();
    std::filesystem::path settingsFile() const { return hdk::settingsFileIn(data_.string()); }

    // Shows the scene (the first one, or a replacement without a fade) and runs one frame.
    void show(e2d::Ptr<e2d::Scene> scene);
    // Runs a scene with one full-screen layer, for helpers that need a parent.
    e2d::Layer* runEmptyScene();
    void wait(double seconds);  // whole frames
    double now() const { return e2d::director().time(); }

    static void down(e2d::Vec2 p, int finger = 0);
    static void move(e2d::Vec2 p, int finger = 0);
    static void up(e2d::Vec2 p, int finger = 0);
    static void cancel(e2d::Vec2 p, int finger = 0);
    static void tap(e2d::Vec2 p, int finger = 0);
    // down at `from`, `moves` moves one frame apart along the line to `to`, then up there.
    void drag(e2d::Vec2 from, e2d::Vec2 to, int moves = 10);
    static void backKey();

    // Recorded events of one kind whose fields include all of `match`, from `since` on.
    std::vector<TraceEvent> events(const std::string& ev, const nlohmann::json& match = nlohmann::json::object(),
                                   double since = 0) const {
        return trace_.matching(ev, match, since);
    }
    std::vector<std::string> sceneNames() const;

    // Pixels: false when there is no GL here (the test then skips its pixel checks).
    bool drawing() const { return renderer_ != nullptr; }
    // The colour shown at a design point now.
    Rgb pixel(e2d::Vec2 p);
    // Writes what is shown now into the shots folder, for people to look at.
    void shot(const std::string& name);

    CapturingTrace trace_;
    std::filesystem::path data_;
    std::filesystem::path assets_;  // read at the next startDirector()

private:
    // Draws the frame as it stands unless it is drawn already, and reads it back.
    void look();

    GameSetup setup_;
    std::unique_ptr<hdk::Game> game_;
    std::unique_ptr<hdk::egl::HeadlessGl> gl_;
    std::unique_ptr<e2d::GlRenderer> renderer_;
    std::vector<std::uint8_t> picture_;
    std::uint64_t pictureFrame_ = 0;
    bool pictured_ = false;
};

// The app's own start: the director comes without a view.
class LaunchTest : public GameTest {
protected:
    LaunchTest() : GameTest({.viewReady = false}) {}
};
