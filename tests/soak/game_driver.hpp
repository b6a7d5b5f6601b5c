// The real game, started headless as a host starts it (fresh director, the app's start
// sequence, a settings file in a data folder, recorded null audio, the recording host), played one
// 1/60 s frame at a time. Shared by the random-input soak and the screen benchmarks.
#pragma once

#include <memory>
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
        std::string dataDir;   // the settings file goes here
        std::string assetDir;  // the built asset folder
        bool gl = false;       // draw with the GLES2 renderer on headless EGL (when there is one)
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

}  // namespace hdk
