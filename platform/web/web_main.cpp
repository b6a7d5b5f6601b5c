// hotdog.js / hotdog.wasm: the game in a browser page. The page (index.html, page.js)
// owns the canvas, the pointer, the keys, the page's visibility and the simulated ads; it
// calls the functions below. `hotdog.runScenario()` plays a scenario script on simulated
// time with the headless runner's own player and hands its trace back.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <e2d/e2d.hpp>
#include <e2d/gl_renderer.hpp>
#include <png/png_file.hpp>

#include "bootstrap.hpp"
#include "hotdog_game.hpp"
#include "recording_host.hpp"
#include "scenario.hpp"
#include "script.hpp"
#include "trace.hpp"
#include "web_services.hpp"

extern "C" {
void hdk_page_first_frame();                      // tells the page (time to the first frame)
int hdk_page_autoplay();                          // false when the page only plays scenarios
int hdk_page_traced();                            // true when the page's game writes a trace
int hdk_page_fixed_step();                        // each frame 1/60 s of game time, however long it took
int hdk_page_assets_pending(const char* screen);  // what that screen needs is still being fetched
void hdk_page_ended();                            // the game ended itself (its exit dialog answered "YES")
void hdk_page_failed(const char* why);            // the page cannot run the game at all
int hdk_page_own_context(int width, int height);  // a new context on a canvas of its own, made current; 0: none
void hdk_page_drop_context(int context);          // loses that context for good
}

namespace hdk::web {
namespace {

constexpr const char* kAssets = "/assets";
constexpr const char* kData = "/data";  // the settings folder, kept in the browser's storage
constexpr double kMaxFrame = 0.1;       // a stalled tab is not a time jump

const GameEntry& game() {
    static const GameEntry g = [] {
        GameEntry e = hotdogGame();
        e.defaultAssetDir = kAssets;
        return e;
    }();
    return g;
}

bool canvasLost = false;  // the canvas's WebGL context is gone, until the browser gives it back

// The canvas's drawing buffer: the design size until the page sizes it to the screen's
// pixels (hdk_resize); page.css lays it out.
e2d::Size shownPixels;
e2d::Size canvasPixels() { return shownPixels.width > 0 ? shownPixels : game().designSize; }

// Screen pixels per design point: what the text is rendered at.
float pixelsPerPoint() {
    const e2d::Size px = canvasPixels(), design = game().designSize;
    return std::min(px.width / design.width, px.height / design.height);
}

// The game played by a person: real time, the page's services. With `traced` (the page's
// ?trace) its scenes, sounds and settings are written as a trace too, for tests.
class Session {
public:
    explicit Session(bool traced) : game_(game()) {
        // The canvas shows its last picture until drawn again: a frame like it is not drawn.
        e2d::GlContext canvas;
        canvas.keepsPicture = true;
        renderer_ = e2d::makeGlRenderer(canvasPixels(), game().designSize, e2d::GlThreading::Inline, canvas);
        restoreFolder(kData);
        HostSetup s;
        s.assetDir = kAssets;
        s.dataDir = kData;
        s.wrapSettings = [](std::unique_ptr<e2d::SettingsStore> file) { return keptInBrowser(std::move(file), kData); };
        s.audio = webAudio(kAssets);
        s.host = webHost();
        s.platform = webPlatform();
        s.viewPixels = canvasPixels;
        s.assetsPending = [](std::string_view screen) {
            return hdk_page_assets_pending(std::string(screen).c_str()) != 0;
        };
        if (traced) {
            trace_ = std::make_unique<JsonLinesTrace>(traceText_, [this] { return clock_; });
            s.trace = trace_.get();
            // The page's host calls go into the trace as the runner writes them.
            s.host = std::make_unique<RecordingHost>(*trace_, std::move(s.host));
        }
        game_.start(std::move(s));
        if (e2d::Director::exists()) {
            e2d::director().setRenderer(renderer_.get());
            e2d::director().setContentScale(pixelsPerPoint());
        }
        if (canvasLost) renderer_->contextLost();  // made in a context that is gone
    }

    // The canvas now has `pixels`: the scene is stretched onto them, its text rendered anew.
    void resize(e2d::Size pixels) {
        renderer_->resize(pixels);
        if (!e2d::Director::exists()) return;
        e2d::Director& d = e2d::director();
        if (d.view()) d.view()->setFrameSize(pixels);
        d.setContentScale(pixelsPerPoint());
    }

    bool launch() {
        if (!game_.launch()) return false;
        last_ = emscripten_get_now();
        return true;
    }

    void frame() {
        e2d::Director& d = e2d::director();
        if (d.hasEnded()) {
            if (!endTold_) hdk_page_ended();
            endTold_ = true;
            return;
        }
        const double now = emscripten_get_now();
        const double dt = fixedStep_ ? 1.0 / 60 : std::clamp((now - last_) / 1000.0, 0.0, kMaxFrame);
        last_ = now;
        clock_ += dt;
        d.runFrame(dt);
        if (!firstFrame_) {
            firstFrame_ = true;
            hdk_page_first_frame();
        }
    }

    void touch(int phase, int id, float x, float y) {
        e2d::EventDispatcher& ev = e2d::director().events();
        const e2d::Vec2 p{x, y};
        switch (phase) {
            case 0: ev.touchBegan(id, p); break;
            case 1: ev.touchMoved(id, p); break;
            case 2: ev.touchEnded(id, p); break;
            default: ev.touchCancelled(id, p); break;
        }
    }
    void back() {
        e2d::director().events().keyPressed(e2d::KeyCode::Back);
        e2d::director().events().keyReleased(e2d::KeyCode::Back);
    }
    void background(bool on) {
        if (on == inBackground_) return;
        inBackground_ = on;
        on ? game_.app()->onBackground() : game_.app()->onForeground();
    }

    std::string trace() const { return traceText_.str(); }
    double clock() const { return clock_; }
    e2d::GlRenderer& renderer() { return *renderer_; }

private:
    std::ostringstream traceText_;
    std::unique_ptr<JsonLinesTrace> trace_;  // outlives the director, which writes to it
    std::unique_ptr<e2d::GlRenderer> renderer_;
    double last_ = 0, clock_ = 0;
    bool fixedStep_ = hdk_page_fixed_step() != 0;
    bool firstFrame_ = false, inBackground_ = false, endTold_ = false;
    Game game_;  // last: the game and its director end before the renderer and the trace
};

std::unique_ptr<Session> session;
std::string lastTrace;  // of the latest scenario, or the session's when asked
int scenarios = 0;

void tick() {
    if (session) session->frame();
}

// ---- the canvas's context lost and given back --------------------------------------------
// The browser takes a page's WebGL context away when the GPU resets or memory runs short.
// The game plays on without pictures; once the context is back its renderer makes them
// all again. Preventing the loss's default is what lets the browser give it back.

EM_BOOL onContextLost(int, const void*, void*) {
    canvasLost = true;
    if (session) session->renderer().contextLost();
    return EM_TRUE;
}

EM_BOOL onContextRestored(int, const void*, void*) {
    canvasLost = false;
    // The restored context has none of the extensions switched on that the first one had.
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_get_current_context();
    std::istringstream names(emscripten_webgl_get_supported_extensions());
    for (std::string name; names >> name;)
        if (name.find("lose_context") == std::string::npos && name.find("debug") == std::string::npos)
            emscripten_webgl_enable_extension(ctx, name.c_str());
    if (session) session->renderer().contextRestored();
    return EM_TRUE;
}

void followContextLoss() {
    emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_TRUE, onContextLost);
    emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_TRUE, onContextRestored);
}

bool makeContext() {
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    // One context serves every run on the canvas, made before any game: with the surface the
    // game asks for, the engine's default one.
    const e2d::Application::SurfaceAttributes s;
    a.alpha = false;  // the page behind never shows through
    a.depth = s.depth > 0;
    a.stencil = s.stencil > 0;
    a.antialias = s.samples > 0;
    a.premultipliedAlpha = true;
    a.majorVersion = 1;  // WebGL 1 is GLES2
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context("#canvas", &a);
    if (ctx <= 0 || emscripten_webgl_make_context_current(ctx) != EMSCRIPTEN_RESULT_SUCCESS) {
        hdk_page_failed("this browser gives the page no WebGL context");
        return false;
    }
    followContextLoss();
    return true;
}

}  // namespace
}  // namespace hdk::web

using hdk::web::session;

extern "C" {

// (Re)starts the game from its launch, as opening the page does.
EMSCRIPTEN_KEEPALIVE int hdk_play() {
    session.reset();
    session = std::make_unique<hdk::web::Session>(hdk_page_traced() != 0);
    if (!session->launch()) {
        session.reset();
        hdk_page_failed("the game did not start");
        return 1;
    }
    return 0;
}

// The page sized the canvas's drawing buffer to `width` x `height` pixels.
EMSCRIPTEN_KEEPALIVE void hdk_resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    hdk::web::shownPixels = e2d::Size(float(width), float(height));
    if (session) session->resize(hdk::web::shownPixels);
}

// phase: 0 began, 1 moved, 2 ended, 3 cancelled; x, y in canvas pixels from the top left.
EMSCRIPTEN_KEEPALIVE void hdk_touch(int phase, int id, float x, float y) {
    if (session) session->touch(phase, id, x, y);
}
EMSCRIPTEN_KEEPALIVE void hdk_back() {
    if (session) session->back();
}
EMSCRIPTEN_KEEPALIVE void hdk_background(int on) {
    if (session) session->background(on != 0);
}

// The host's answers to the page's simulated ads and dialog.
EMSCRIPTEN_KEEPALIVE void hdk_video_done() {
    if (session && hdk::web::game().videoDone) hdk::web::game().videoDone();
}
EMSCRIPTEN_KEEPALIVE void hdk_video_fail() {
    if (session && hdk::web::game().videoFail) hdk::web::game().videoFail();
}
EMSCRIPTEN_KEEPALIVE void hdk_alert_dismissed(const char* id, int index) {
    if (session && hdk::web::game().alertDidDismiss) hdk::web::game().alertDidDismiss(id, index);
}

// Plays the `length` bytes at `text` as `hotdog --headless` would, from a first launch
// (empty settings), with the shots written into `shotDir`; the game being played stops,
// unless the script is refused. Returns the runner's exit status (0, 1, or 2 for a
// malformed script); the trace is then hdk_last_trace().
EMSCRIPTEN_KEEPALIVE int hdk_run_scenario(const char* text, int length, const char* shotDir) {
    using namespace hdk;
    web::lastTrace.clear();
    script::Script script;
    try {
        script = script::parse(std::string(text, std::size_t(std::max(length, 0))));
    } catch (const script::Error& e) {
        std::cerr << "hotdog: script: " << e2d::printable(e.what()) << "\n";
        return 2;
    }
    session.reset();
    const e2d::Size design = web::game().designSize;
    // A run draws in a context of its own, so that `lose-context` can lose it for real and
    // make another; the canvas's context is the game's again afterwards.
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE canvasContext = emscripten_webgl_get_current_context();
    int own = hdk_page_own_context(int(design.width), int(design.height));
    if (!own) {
        std::cerr << "hotdog: the browser gives a scenario run no WebGL context\n";
        emscripten_webgl_make_context_current(canvasContext);
        return 1;
    }
    std::unique_ptr<e2d::GlRenderer> renderer = e2d::makeGlRenderer(design, design);
    ScenarioParts parts;
    parts.loseContext = [&renderer, &own, design] {
        renderer->contextLost();
        hdk_page_drop_context(own);
        own = hdk_page_own_context(int(design.width), int(design.height));
        if (!own) throw std::runtime_error("lose-context: the browser gives no new WebGL context");
        renderer->contextRestored();
    };
    parts.setup.assetDir = web::kAssets;
    parts.setup.dataDir = "/scenario/" + std::to_string(++web::scenarios);
    parts.shotDir = shotDir;
    parts.renderer = renderer.get();
    parts.writeShot = [&renderer](const std::string& path, std::string& error) {
        std::vector<std::uint8_t> px = renderer->readPixels();
        for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // as a screen shows it
        const e2d::Size size = renderer->framebufferSize();
        return png::writePng(path, int(size.width), int(size.height), px.data(), error);
    };
    std::ostringstream trace;
    int status = 1;
    try {
        status = playScenario(script, web::game(), std::move(parts), trace);
    } catch (const std::exception& e) { std::cerr << "hotdog: " << e.what() << "\n"; }
    web::lastTrace = trace.str();
    renderer.reset();
    if (own) hdk_page_drop_context(own);
    emscripten_webgl_make_context_current(canvasContext);
    return status;
}
EMSCRIPTEN_KEEPALIVE const char* hdk_last_trace() { return hdk::web::lastTrace.c_str(); }
// Seconds of game time the session has played.
EMSCRIPTEN_KEEPALIVE double hdk_session_clock() { return session ? session->clock() : 0; }
// The trace of the game being played so far (with the page's ?trace).
EMSCRIPTEN_KEEPALIVE const char* hdk_session_trace() {
    hdk::web::lastTrace = session ? session->trace() : std::string();
    return hdk::web::lastTrace.c_str();
}

}  // extern "C"

int main() {
    const e2d::Size pixels = hdk::web::canvasPixels();
    emscripten_set_canvas_element_size("#canvas", int(pixels.width), int(pixels.height));
    if (!hdk::web::makeContext()) return 1;
    emscripten_set_main_loop(hdk::web::tick, 0, false);
    // The page may ask for a scenario instead (page.js, ?scenario); otherwise the game starts.
    if (hdk_page_autoplay()) hdk_play();
    return 0;
}
