/*
 * Runs the game in-process, one simulated sixtieth of a second per frame() call, and feeds it
 * touches, the back key and background switches. launch() builds a fresh game around a recording
 * host and a sink, through which trace events keep the current scene name and change count up to
 * date. It has to come before frame() and the input calls, which reach the game through the global
 * director. touchTargets() walks the running scene and returns boxes that a caller can aim at.
 */
#include "game_driver.hpp"

#include <time.h>

#include <nlohmann/json.hpp>

#include <e2d/debug.hpp>
#include <e2d/gl_renderer.hpp>
#include <egl/headless_gl.hpp>

#include "app/GameState.hpp"
#include "hotdog_game.hpp"
#include "recording_host.hpp"

namespace hdk {

namespace {
constexpr double kFrame = 1.0 / 60;
constexpr e2d::Size kView = kDesignSize;
}  // namespace

// Keeps only what the driver needs of the trace: which screen runs.
class GameDriver::Sink final : public e2d::TraceSink {
public:
    explicit Sink(GameDriver& d) : d_(d) {}
    void event(std::string_view ev, const nlohmann::json& fields) override {
        if (d_.o_.observer) d_.o_.observer->event(ev, fields);
        if (ev != "scene") return;
        // A scene event without a name leaves scene_ empty, and a repeated name still counts as a
        // change.
        d_.scene_ = fields.value("name", "");
        ++d_.sceneChanges_;
    }

private:
    GameDriver& d_;
};

GameDriver::GameDriver(Options o) : o_(std::move(o)), sink_(std::make_unique<Sink>(*this)) {
    const e2d::Size fb = o_.framebuffer;
    // If no context can be made, renderer_ stays null and launch() runs the game without one.
    if (o_.gl && (gl_ = egl::HeadlessGl::create(int(fb.width), int(fb.height), glError_)))
        renderer_ = e2d::makeGlRenderer(fb, kDesignSize);
}

GameDriver::~GameDriver() { shutdown(); }

void GameDriver::launch() {
    shutdown();
    HostSetup s;
    s.dataDir = o_.dataDir;
    auto host = std::make_unique<RecordingHost>(*sink_);
    // Taken before ownership moves into the setup; shutdown() clears it together with the game.
    host_ = host.get();
    s.host = std::move(host);
    s.trace = sink_.get();
    s.assetDir = o_.assetDir;
    game_ = std::make_unique<Game>(hotdogGame());
    game_->start(std::move(s));
    // The driver owns the renderer and makes it once, so each launch hands it over again.
    if (renderer_) e2d::director().setRenderer(renderer_.get());
    game_->launch();
}

void GameDriver::shutdown() {
    game_.reset();
    host_ = nullptr;
}

double GameDriver::frame() {
    const auto cpu = [] {
        // CPU time of this thread only, so waiting and the work of other threads do not count.
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    };
    const double start = cpu();
    e2d::director().runFrame(kFrame);
    return cpu() - start;
}

bool GameDriver::ended() const { return !e2d::Director::exists() || e2d::director().hasEnded(); }

void GameDriver::touch(e2d::TouchPhase phase, e2d::Vec2 at, int id) {
    e2d::EventDispatcher& ev = e2d::director().events();
    const e2d::Vec2 p = e2d::director().view()->toView(at);
    switch (phase) {
        case e2d::TouchPhase::Began: ev.touchBegan(id, p); break;
        case e2d::TouchPhase::Moved: ev.touchMoved(id, p); break;
        case e2d::TouchPhase::Ended: ev.touchEnded(id, p); break;
        case e2d::TouchPhase::Cancelled: ev.touchCancelled(id, p); break;
    }
}

void GameDriver::tap(e2d::Vec2 at) {
    touch(e2d::TouchPhase::Began, at);
    touch(e2d::TouchPhase::Ended, at);
}

void GameDriver::backKey() {
    e2d::director().events().keyPressed(e2d::KeyCode::Back);
    e2d::director().events().keyReleased(e2d::KeyCode::Back);
}

void GameDriver::background() { game_->app()->onBackground(); }
void GameDriver::foreground() { game_->app()->onForeground(); }

std::string GameDriver::lastAlertId() const { return host_ ? host_->lastAlertId() : std::string(); }

e2d::GlRenderer* GameDriver::renderer() const { return renderer_.get(); }

namespace {

void collect(const e2d::Node& n, const e2d::Affine& parentToWorld, std::vector<TouchTarget>& out) {
    // A hidden node hides its whole subtree, so its children are skipped too.
    if (!n.isVisible()) return;
    const std::string_view type = n.typeName();
    if (type == "Button" || type == "Sprite") {
        const e2d::Rect box = parentToWorld.apply(n.boundingBox());
        const e2d::Rect screen(0, 0, kView.width, kView.height);
        // Backgrounds are no target: random points cover them anyway.
        const bool small = box.size.width * box.size.height < 0.5f * kView.width * kView.height;
        // A box 0.6 of the view wide and 0.9 high covers 0.54 of it and is dropped.
        if (small && box.size.width > 0 && box.size.height > 0 && screen.intersects(box))
            out.push_back({box, type == "Button"});
    }
    // The node's own box lies in its parent's space, but its children's boxes need this node's
    // transform as well.
    const e2d::Affine toWorld = parentToWorld * n.nodeToParentTransform();
    for (const auto& c : n.children()) collect(*c, toWorld, out);
}

}  // namespace

std::vector<TouchTarget> touchTargets() {
    std::vector<TouchTarget> out;
    if (const e2d::Scene* s = e2d::director().runningScene()) collect(*s, e2d::Affine::identity(), out);
    return out;
}

}  // namespace hdk
