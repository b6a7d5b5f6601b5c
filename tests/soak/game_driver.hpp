// The real game, started headless as a host starts it (fresh director, the app's start
// sequence, a settings file in a data folder, recorded null audio, the recording host), played one
// 1/60 s frame at a time. Shared by the random-input soak and the screen benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <e2d/e2d.hpp>
#include <e2d/gl_renderer.hpp>

#include "bootstrap.hpp"

namespace hdk {

class RecordingHost;
namespace egl {
class HeadlessGl;
}

class GameDriver {
public:
    struct Options {
        std::string dataDir;               // the settings file goes here
        std::string assetDir;              // the built asset folder
        bool gl = false;                   // draw with the GLES2 renderer on headless EGL (when there is one)
        e2d::Size framebuffer{1136, 640};  // that renderer's framebuffer, in pixels
        // Also hears every trace event (scenes, sounds, host calls...), when given.
        e2d::TraceSink* observer = nullptr;
    };
    explicit GameDriver(Options o);
    ~GameDriver();
    GameDriver(const GameDriver&) = delete;
    GameDriver& operator=(const GameDriver&) = delete;

    // A new process: the game's globals back to their start, a fresh director on the same
    // data folder, then the app's start sequence. Ends any earlier run first.
    void launch();
    void shutdown();
    bool running() const { return game_ != nullptr; }
    // One frame; returns the CPU time it took on this thread, in seconds (a busy machine
    // stretches its wall time, not this).
    double frame();
    void frames(int n) {
        for (int i = 0; i < n && !ended(); ++i) frame();
    }
    bool ended() const;

    // Input in design points, converted to view pixels as the platform does.
    void touch(e2d::TouchPhase phase, e2d::Vec2 at, int id = 0);
    void tap(e2d::Vec2 at);
    void backKey();
    void background();
    void foreground();
    // The latest alert the game asked the host for ("" before the first).
    std::string lastAlertId() const;

    // The class of the screen most recently asked for, and how many replacements so far.
    const std::string& sceneName() const { return scene_; }
    int sceneChanges() const { return sceneChanges_; }
    e2d::GlRenderer* renderer() const;
    const std::string& glError() const { return glError_; }

private:
    class Sink;
    Options o_;
    std::unique_ptr<Sink> sink_;
    std::unique_ptr<egl::HeadlessGl> gl_;
    std::unique_ptr<e2d::GlRenderer> renderer_;
    std::string glError_;
    RecordingHost* host_ = nullptr;
    std::unique_ptr<Game> game_;
    std::string scene_;
    int sceneChanges_ = 0;
};

// The visible buttons and sprites of the running scene, as world boxes on screen.
struct TouchTarget {
    e2d::Rect box;
    bool button = false;
};
std::vector<TouchTarget> touchTargets();

// Random points for random input, all from one seeded generator, so that a seed replays
// exactly. The soak and the chaos player both touch this way.
class RandomTouches {
public:
    explicit RandomTouches(std::uint64_t seed) : rng_(seed) {}

    int pick(int n) { return int(rng_() % std::uint64_t(n)); }
    float uniform(float lo, float hi) { return lo + (hi - lo) * float(rng_() % 1000001) / 1e6f; }
    e2d::Vec2 anywhere() { return {uniform(0, 1136), uniform(0, 640)}; }
    e2d::Vec2 inside(const e2d::Rect& r) { return {uniform(r.minX(), r.maxX()), uniform(r.minY(), r.maxY())}; }
    // Mostly on something touchable in the running scene (a button three times as likely as
    // a sprite), else anywhere.
    e2d::Vec2 onSomething() {
        if (pick(10) < 7) {
            const auto targets = touchTargets();
            int weight = 0;
            for (const auto& t : targets) weight += t.button ? 3 : 1;
            if (weight > 0) {
                int w = pick(weight);
                for (const auto& t : targets) {
                    w -= t.button ? 3 : 1;
                    if (w < 0) return inside(t.box);
                }
            }
        }
        return anywhere();
    }

private:
    std::mt19937_64 rng_;
};

}  // namespace hdk
