// The director: scenes and fades, the frame loop, run state and the services.
#include "e2d/director.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "e2d/debug.hpp"
#include "e2d/renderer.hpp"
#include "e2d/scheduler.hpp"
#include "e2d/texture.hpp"
#include "json_number.hpp"

namespace e2d {

namespace {
// Keeps the one live director and drives the game through it. Scene changes are queued and taken
// up at the start of a frame; runFrame then ticks the scheduler, advances a fade, readies a
// texture and draws. During a fade the outgoing and incoming scenes are both running, and the
// outgoing one is stopped when the fade ends. Children removed while the tree is being walked stay
// listed until the outermost walk ends, so loops over them stay valid.
Director* current = nullptr;
unsigned long started = 0;
// Lets a fade end on the expected frame when the summed frame times fall a hair short of its
// length.
constexpr double kEpsilon = 1e-9;
constexpr float kOverlayZ = 1e9f;  // the fade's black quad goes over everything
}  // namespace

// ---- View --------------------------------------------------------------------------------

Vec2 View::toDesign(Vec2 p) const {
    // View y runs down and design y up, hence the flip. With a 640x960 frame and a 320x480 design,
    // (100, 60) becomes (50, 450). An empty frame scales by 1 instead of dividing by zero.
    const float sx = frame_.width > 0 ? design_.width / frame_.width : 1;
    const float sy = frame_.height > 0 ? design_.height / frame_.height : 1;
    return Vec2(p.x * sx, design_.height - p.y * sy);
}

Vec2 View::toView(Vec2 p) const {
    const float sx = design_.width > 0 ? frame_.width / design_.width : 1;
    const float sy = design_.height > 0 ? frame_.height / design_.height : 1;
    return Vec2(p.x * sx, (design_.height - p.y) * sy);
}

// ---- lifetime ----------------------------------------------------------------------------

Director& Director::get() {
    // Running on an empty director would hide a start-order fault of the host.
    if (!current) throw std::logic_error("e2d: no director yet (the host starts one with Director::start)");
    return *current;
}

bool Director::exists() { return current != nullptr; }

Director& Director::start(Services services) {
    // The old director is torn down completely before the new one is built, so references obtained
    // from get() earlier do not survive this call.
    shutdown();
    current = new Director(std::move(services));
    ++started;
    return *current;
}

unsigned long Director::startCount() { return started; }

void Director::shutdown() {
    // The pointer is cleared only after the delete, so code that runs during teardown, such as a
    // closing store that logs, still finds the director.
    delete current;
    current = nullptr;
}

Director::Director(Services s) : services_(std::move(s)) {
    // These three are filled in when absent, so they need no null checks later; platform may stay
    // null and is tested at each use.
    if (!services_.audio) services_.audio = nullAudio();
    if (!services_.settings) services_.settings = memorySettings();
    if (!services_.host) services_.host = noHost();
    scheduler_ = std::make_unique<Scheduler>();
    textures_ = std::make_unique<TextureCache>(services_.assetDir);
}

Director::~Director() {
    // Scenes go first, while the scheduler and the texture cache still exist.
    if (outgoing_) outgoing_->setRunning(false);
    if (running_) running_->setRunning(false);
    outgoing_ = nullptr;
    running_ = nullptr;
    pending_.clear();
    events_.dropAll();
    scheduler_.reset();
    detachQueue_.clear();
    textures_.reset();
    // The services last, while the trace sink can still be reached (a settings store
    // flushes on closing and may log).
    services_.audio.reset();
    services_.settings.reset();
    services_.host.reset();
    services_.platform.reset();
}

// ---- view --------------------------------------------------------------------------------

std::unique_ptr<View> Director::makeDefaultView() {
    return services_.makeDefaultView ? services_.makeDefaultView() : nullptr;
}

Size Director::designSize() const { return view_ ? view_->designResolution() : Size(); }

Vec2 Director::viewToDesign(Vec2 viewPixel) const {
    if (view_) return view_->toDesign(viewPixel);
    return Vec2(viewPixel.x, designSize().height - viewPixel.y);
}

// ---- scenes ------------------------------------------------------------------------------

void Director::runWithScene(Ptr<Scene> s) {
    if (!s) {
        log("runWithScene: no scene");
        return;
    }
    // Starts at once only when nothing is running or queued; otherwise the scene waits its turn
    // like any replacement.
    if (running_ || fading_ || !pending_.empty()) {
        replaceScene(std::move(s), 0);
        return;
    }
    traceEvent("scene", nlohmann::json{{"name", s->className()}, {"fade", 0}});
    running_ = std::move(s);
    running_->setRunning(true);
}

// Only queues the scene, so a caller inside a scheduler tick keeps its current scene until a later
// frame. Two calls in one frame both take effect, in order.
void Director::replaceScene(Ptr<Scene> s, float fade) {
    if (!s) {
        log("replaceScene: no scene");
        return;
    }
    if (fade < 0) fade = 0;
    traceEvent("scene", nlohmann::json{{"name", s->className()}, {"fade", detail::tidy(fade)}});
    pending_.push_back({std::move(s), fade});
}

bool Director::isInTransition() const {
    if (fading_) return true;
    // A fade still waiting in the queue already counts as a transition; an instant change does
    // not.
    return std::any_of(pending_.begin(), pending_.end(), [](const Pending& p) { return p.fade > 0; });
}

// Takes at most one scene per call, and none during a fade, so queued scenes wait for it to
// finish.
void Director::startNextScene() {
    if (fading_ || pending_.empty()) return;
    Pending next = std::move(pending_.front());
    pending_.pop_front();
    if (next.fade > 0) {
        outgoing_ = std::move(running_);
        running_ = std::move(next.scene);
        fading_ = true;
        fadeDuration_ = next.fade;
        fadeElapsed_ = 0;
        running_->setRunning(true);
        return;
    }
    Ptr<Scene> old = std::move(running_);
    if (old) old->setRunning(false);
    running_ = std::move(next.scene);
    running_->setRunning(true);
    // The old scene is let go before the purge, so textures that only it held can count as unused,
    // while those the new scene already holds stay.
    old = nullptr;
    textures_->purgeUnused();
}

void Director::finishTransition() {
    fading_ = false;
    Ptr<Scene> old = std::move(outgoing_);
    if (old) old->setRunning(false);
    old = nullptr;
    textures_->purgeUnused();
}

void Director::endWalk() {
    // Walks can nest; only the end of the outermost one may alter the child lists.
    if (--walkDepth_ > 0) return;
    // Detach the children removed during the walk. A child put back into the same parent
    // meanwhile is listed twice: drop one of the two.
    for (std::size_t i = 0; i < detachQueue_.size(); ++i) {
        Node* parent = detachQueue_[i].first.get();
        Node* child = detachQueue_[i].second.get();
        auto& kids = parent->children_;
        auto it = std::find_if(kids.begin(), kids.end(), [child](const Ptr<Node>& c) { return c.get() == child; });
        // Already taken out by an earlier entry for the same child.
        if (it == kids.end()) continue;
        const bool readded = child->parent_ == parent;
        // The first match is the older listing. For [A, B, A] with A put back, the front A goes
        // and [B, A] remains; a child back in its parent and listed once is kept.
        if (!readded ||
            std::count_if(kids.begin(), kids.end(), [child](const Ptr<Node>& c) { return c.get() == child; }) > 1)
            kids.erase(it);
    }
    detachQueue_.clear();
}

// ---- run state ---------------------------------------------------------------------------

void Director::pause() {
    if (paused_) return;
    paused_ = true;
    traceEvent("engine", nlohmann::json{{"what", "pause"}});
}

void Director::resume() {
    if (!paused_) return;
    paused_ = false;
    traceEvent("engine", nlohmann::json{{"what", "resume"}});
}

// Only raises a flag that makes runFrame return at once; releasing things is left to shutdown().
void Director::end() {
    if (ended_) return;
    ended_ = true;
    traceEvent("engine", nlohmann::json{{"what", "end"}});
}

void Director::runFrame(double dt) {
    if (ended_) return;
    ++frames_;
    // Frames and time count on while paused, and instant scene changes still happen; the scheduler
    // and fades stand still.
    time_ += dt;
    startNextScene();
    if (!paused_) {
        {
            // This scope closes before the fade is advanced, so children removed during the tick
            // are detached before a scene is dropped or drawn.
            TreeWalk walk;
            scheduler_->tick(dt);
        }
        if (fading_) {
            fadeElapsed_ += dt;
            if (fadeElapsed_ >= fadeDuration_ - kEpsilon) finishTransition();
        }
    }
    // One picture made ahead of its first draw is readied per frame.
    const bool alone = running_ && !fading_ && pending_.empty();
    textures_->prepareAhead(1, renderer_, alone ? running_->className() : "", fading_);
    if (frameDrawing_) drawFrame();
}

void Director::setContentScale(float pixelsPerPoint) {
    // Text at a quarter of its size or four times it is as far as any screen goes.
    contentScale_ = std::isfinite(pixelsPerPoint) ? std::clamp(pixelsPerPoint, 0.25f, 4.0f) : 1.0f;
}

void Director::drawFrame() {
    if (!renderer_) return;
    renderer_->beginFrame(Color4F{0, 0, 0, 1});
    float black = 0;
    Scene* shown = running_.get();
    if (fading_) {
        // The first half darkens the old scene, the second uncovers the new one. In a 1 s fade,
        // black is 0.5 at 0.25 s over the old scene and 0.5 again at 0.75 s over the new. Only
        // fades longer than 0 get here, so half is not zero.
        const double half = fadeDuration_ / 2;
        if (fadeElapsed_ < half) {
            shown = outgoing_.get();
            black = float(fadeElapsed_ / half);
        } else {
            black = float(1 - (fadeElapsed_ - half) / half);
        }
    }
    if (shown) {
        TreeWalk walk;
        shown->visit(*renderer_, Affine::identity());
    }
    if (black > 0) {
        // Adding 0.5 rounds to nearest: 0.5 gives 128.
        const std::uint8_t a = std::uint8_t(std::clamp(black, 0.0f, 1.0f) * 255.0f + 0.5f);
        const Size s = designSize();
        Quad q;
        const float xs[4] = {0, s.width, 0, s.width}, ys[4] = {0, 0, s.height, s.height};
        for (int i = 0; i < 4; ++i) {
            q.v[i].x = xs[i];
            q.v[i].y = ys[i];
            q.v[i].color = Color4B{0, 0, 0, a};
        }
        // Black has zero colour at any alpha, so the vertices are already in premultiplied form.
        renderer_->drawQuads(nullptr, BlendFunc::premultiplied(), kOverlayZ, &q, 1);
    }
    renderer_->endFrame();
}

// ---- services ----------------------------------------------------------------------------

std::string Director::assetPath(const std::string& file) const {
    // Absolute paths pass unchanged; with asset folder "res", "a.png" becomes "res/a.png".
    if (file.empty() || file.front() == '/' || services_.assetDir.empty()) return file;
    return services_.assetDir + "/" + file;
}

void Director::messageBox(const std::string& title, const std::string& text) {
    traceEvent("message", nlohmann::json{{"title", title}, {"text", text}});
    if (services_.platform) services_.platform->messageBox(title, text);
}

bool Director::openUrl(const std::string& url) {
    const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    if (!web) {
        logf("openUrl: refused \"%s\" (only http and https addresses are opened)", url.c_str());
        return false;
    }
    traceEvent("url", nlohmann::json{{"url", url}});
    if (services_.platform) services_.platform->openUrl(url);
    // True means the address was accepted, even when there is no platform to open it.
    return true;
}

void traceEvent(std::string_view ev, const nlohmann::json& fields) {
    // Logging also ends up here, so it must work before a director starts and after it is gone,
    // when get() would throw.
    if (!Director::exists()) return;
    if (TraceSink* sink = Director::get().trace()) sink->event(ev, fields);
}

}  // namespace e2d
