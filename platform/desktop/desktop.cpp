#include "desktop.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <thread>

#include <e2d/e2d.hpp>
#include <e2d/gl_renderer.hpp>

#include "desktop_host.hpp"
#include "frame_clock.hpp"
#include "recording_folder.hpp"
#include "recording_header.hpp"
#include "recording_host.hpp"
#include "script.hpp"
#include "script_recorder.hpp"
#include "sdl_audio.hpp"
#include "trace.hpp"

namespace hdk {
namespace {

constexpr const char* kUsage =
    "usage: hotdog [--data DIR] [--assets DIR] [--trace FILE] [--record FILE] [--video-fails] [--verbose]\n"
    "              [--NAME VALUE]\n"
    "       hotdog --headless --script FILE ...   (no window: a scenario on simulated time)\n"
    "  --data DIR     folder of the settings store (default the user's data folder)\n"
    "  --assets DIR   the built asset folder\n"
    "  --trace FILE   write what happens as a trace (JSON Lines), as a headless run does\n"
    "  --record FILE  write the session's input as a scenario script, and beside it FILE.data,\n"
    "                 the settings it started from, so that it replays headless\n"
    "  --video-fails  the simulated rewarded video fails (VideoFail instead of VideoDone)\n"
    "  --verbose      also print the game's debug log (touch points and the like) and, every\n"
    "                 ten seconds, how the frames were paced\n"
    "  --NAME VALUE   an app setting of the game (for instance --privacy-url URL)\n"
    "  --help         this text\n";

struct Options {
    std::string data, assets, record, trace;
    std::vector<std::string> appSettings;  // as given, for the replay's command line
    bool videoFails = false, verbose = false, help = false;
};

std::optional<Options> parseOptions(int argc, char** argv, const GameEntry& game) {
    Options o;
    o.assets = game.defaultAssetDir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::cerr << "hotdog: " << a << " needs a value\n";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (a == "--data") {
            if (!value(o.data)) return std::nullopt;
        } else if (a == "--assets") {
            if (!value(o.assets)) return std::nullopt;
        } else if (a == "--record") {
            if (!value(o.record)) return std::nullopt;
        } else if (a == "--trace") {
            if (!value(o.trace)) return std::nullopt;
        } else if (a == "--video-fails") o.videoFails = true;
        else if (a == "--verbose") o.verbose = true;
        else if (a == "--help" || a == "-h") {
            o.help = true;
            return o;
        } else {
            try {
                const int at = i;
                if (takeAppSetting(game, argc, argv, i)) {
                    o.appSettings.insert(o.appSettings.end(), argv + at, argv + i + 1);
                    continue;
                }
            } catch (const std::invalid_argument& e) {
                std::cerr << "hotdog: " << e2d::printable(e.what()) << "\n";
                return std::nullopt;
            }
            std::cerr << "hotdog: unknown argument \"" << a << "\"\n";
            return std::nullopt;
        }
    }
    if (o.data.empty()) o.data = defaultDataDir();
    return o;
}

e2d::Size drawableSize(SDL_Window* w) {
    int pw = 0, ph = 0;
    SDL_GL_GetDrawableSize(w, &pw, &ph);
    return e2d::Size(float(std::max(pw, 1)), float(std::max(ph, 1)));
}

// Everything SDL made, released in the reverse order (after the director is gone).
struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ~Window() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// Exit status 2 when there is no display to open a window on.
constexpr int kNoDisplay = 2;

// 0 when the window and its context are open; otherwise the exit status (message written).
int openWindow(Window& w, const e2d::Application::SurfaceAttributes& s, e2d::Size size) {
    // Our GLES2 calls go through libGLESv2, which follows an EGL context.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    const bool chosen = set("SDL_VIDEODRIVER");
    if (!chosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        std::cerr << "hotdog: no display (DISPLAY and WAYLAND_DISPLAY are not set); to play without one, use "
                     "--headless\n";
        return kNoDisplay;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::cerr << "hotdog: no display (" << SDL_GetError() << "); to play without one, use --headless\n";
        return kNoDisplay;
    }
    // With no display SDL settles for a driver that draws nowhere: a game nobody can see,
    // running flat out. Only a driver asked for by name is taken as meant.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !chosen) {
        std::cerr << "hotdog: no display could be reached; to play without one, use --headless\n";
        return kNoDisplay;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, s.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, s.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, s.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, s.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, s.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, s.stencil);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, s.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, s.samples);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    w.window = SDL_CreateWindow("Hot Dog Kitchen", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(size.width),
                                int(size.height), SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w.window) {
        std::cerr << "hotdog: cannot open a window: " << SDL_GetError() << "\n";
        return 1;
    }
    w.context = SDL_GL_CreateContext(w.window);
    if (!w.context) {
        std::cerr << "hotdog: no OpenGL ES 2.0 context: " << SDL_GetError() << "\n";
        return 1;
    }
    if (SDL_GL_SetSwapInterval(1) != 0) e2d::debugLogf("no vsync (%s): frames are paced by the clock", SDL_GetError());
    return 0;
}

class Session {
public:
    Session(const Options& o, std::unique_ptr<Game> game, Window& w, std::ostream* record, std::ostream* trace)
        : game_(game->entry()),
          w_(w),
          window_(w.window),
          verbose_(o.verbose),
          overlay_(DesktopOverlay::Callbacks{[this] { videoDone(); }, [this] { videoFail(); },
                                             [this](const std::string& id, int index) { alertDone(id, index); }},
                   o.videoFails) {
        if (record) recorder_.emplace(*record, writeRecordingHeader({o.record, o.appSettings}));
        if (trace) trace_.emplace(*trace, [this] { return double(frames_) * interval_; });
        SDL_Window* window = window_;
        // The game's thread records each frame; a render thread of the renderer's own
        // holds the context (the window's of the moment: a GPU reset replaces it), plays
        // the frame to GL and swaps, one frame behind.
        Window* const held = &w;
        renderer_ = e2d::makeGlRenderer(
            drawableSize(window), game_.designSize, e2d::GlThreading::RenderThread,
            {[held] { SDL_GL_MakeCurrent(held->window, held->context); },
             [window] { SDL_GL_MakeCurrent(window, nullptr); }, [window] { SDL_GL_SwapWindow(window); }});
        withOverlay_ = std::make_unique<OverlayRenderer>(*renderer_, overlay_);
        HostSetup s;
        s.assetDir = o.assets;
        s.dataDir = o.data;
        s.audio = openSdlAudio(o.assets);
        s.host = desktopHost(overlay_);
        if (trace_) {
            // The same events as a headless run writes, so a replay can be compared.
            s.trace = &*trace_;
            s.host = std::make_unique<RecordingHost>(*trace_, std::move(s.host));
        }
        auto platform = std::make_unique<DesktopPlatform>(window);
        platform_ = platform.get();
        s.platform = std::move(platform);
        s.viewPixels = [window] { return drawableSize(window); };
        game->start(std::move(s));
        e2d::director().setRenderer(withOverlay_.get());
        run_ = std::move(game);
    }
    ~Session() {
        run_.reset();  // while the GL context and the renderer still exist
    }

    int run() {
        if (!run_->launch()) {
            std::cerr << "hotdog: the game did not start\n";
            return 1;
        }
        e2d::Director& d = e2d::director();
        // Simulated time moves by exactly the game's interval a step, however long a frame
        // took: the game plays the same as headless, step for step. The clock says how many
        // steps each shown frame runs; the frame is drawn once, after them.
        interval_ = d.animationInterval() > 0 ? d.animationInterval() : 1.0 / 60;
        d.setFrameDrawing(false);
        clock_.emplace(interval_, displayHz());
        int steps = 1;
        while (!quit_ && !d.hasEnded()) {
            // Input and host answers arrive between frames, as in a headless run.
            if (recorder_) recorder_->setTime(double(frames_) * interval_);
            if (unseen() || idle()) {
                // Nothing to show, or nothing new: sleep until the window system has news.
                SDL_Event e;
                if (SDL_WaitEvent(&e)) handle(e);
                clock_->restart();
                pace_.reset();
                steps = 0;  // the first frame after only shows what there is
                continue;
            }
            for (SDL_Event e; SDL_PollEvent(&e);) handle(e);
            if (quit_ || unseen()) continue;
            for (int i = 0; i < steps && !d.hasEnded(); ++i) {
                overlay_.update(interval_);
                platform_->reap();
                ++frames_;  // events of this step carry its end time
                d.runFrame(interval_);
            }
            if (d.hasEnded()) break;
            d.drawFrame();
            renderer_->present();
            exposed_ = false;
            shownPaused_ = inBackground_ && d.isPaused();
            steps = frameShown();
        }
        // The replay runs the frames after the last input too, so its trace ends as this one.
        if (recorder_) {
            recorder_->setTime(double(frames_) * interval_);
            recorder_->closed();
        }
        return 0;
    }

private:
    // Where the clock paces (no vsync) it sleeps to the clock's next frame; the steps
    // for the next frame follow from when this one came back. With --verbose, every ten
    // seconds say how the frames went.
    int frameShown() {
        using Clock = std::chrono::steady_clock;
        auto now = [this] { return std::chrono::duration<double>(Clock::now() - start_).count(); };
        if (const double wake = clock_->wakeAt(); wake > now())
            std::this_thread::sleep_until(
                start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wake)));
        const double shown = now();
        const int steps = clock_->frameShown(shown);
        pace_.frame(shown, steps, interval_);
        if (verbose_ && pace_.span() >= 10) {
            std::cerr << pace_.line() << " (paced by " << clock_->pacedBy() << ", " << std::lround(1 / clock_->period())
                      << " Hz)\n";
            pace_.reset();
        }
        return steps;
    }

    // The refresh rate of the display the window is on, as its mode says (0 when unknown).
    double displayHz() const {
        SDL_DisplayMode mode;
        const int display = SDL_GetWindowDisplayIndex(window_);
        return display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
    }

    // Paused in the background with nothing moving, once that has been shown: the window
    // is drawn again only when the window system asks (exposed), not sixty times a second.
    bool idle() const {
        const e2d::Director& d = e2d::director();
        return shownPaused_ && inBackground_ && d.isPaused() && !d.isInTransition() && !overlay_.active() && !exposed_;
    }

    e2d::Vec2 pixel(int x, int y) const {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        const e2d::Size px = drawableSize(window_);
        return {float(x) * px.width / float(std::max(ww, 1)), float(y) * px.height / float(std::max(wh, 1))};
    }

    void handle(const SDL_Event& e) {
        e2d::Director& d = e2d::director();
        switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET: newContext(); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        const e2d::Size px = drawableSize(window_);
                        renderer_->resize(px);
                        d.view()->setFrameSize(px);
                        // Text is rasterised as large as the window shows it, so that a
                        // large window's labels stay sharp.
                        const e2d::Size design = d.view()->designResolution();
                        d.setContentScale(std::max(1.0f, std::min(px.width / design.width, px.height / design.height)));
                        exposed_ = true;
                        break;
                    }
                    case SDL_WINDOWEVENT_EXPOSED: exposed_ = true; break;
                    case SDL_WINDOWEVENT_DISPLAY_CHANGED: clock_.emplace(interval_, displayHz()); break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_FOCUS_LOST: background(true); break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_FOCUS_GAINED: background(false); break;
                    default: break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                if (overlay_.click(d.view()->toDesign(pixel(e.button.x, e.button.y)))) break;
                touching_ = true;
                touch(e.button.x, e.button.y, e2d::TouchPhase::Began);
                break;
            case SDL_MOUSEMOTION:
                if (touching_) touch(e.motion.x, e.motion.y, e2d::TouchPhase::Moved);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && touching_) {
                    touching_ = false;
                    touch(e.button.x, e.button.y, e2d::TouchPhase::Ended);
                }
                break;
            case SDL_KEYUP:
                // Pressed and released together, as a phone's back key reaches the game
                // and as a replay's `key back` delivers it.
                if (isBack(e.key.keysym.sym) && !overlay_.active()) {
                    if (recorder_) recorder_->keyBack();
                    d.events().keyPressed(e2d::KeyCode::Back);
                    d.events().keyReleased(e2d::KeyCode::Back);
                }
                break;
            default: break;
        }
    }

    // The GPU was reset, or what was drawn into targets is gone: the context goes and the
    // window gets a new one, in which the renderer makes everything again. The game plays on.
    void newContext() {
        renderer_->contextLost();  // the render thread lets the old context go
        SDL_GL_DeleteContext(w_.context);
        w_.context = SDL_GL_CreateContext(window_);
        if (!w_.context) {
            std::cerr << "hotdog: no new OpenGL ES 2.0 context after the GPU was reset: " << SDL_GetError() << "\n";
            quit_ = true;
            return;
        }
        SDL_GL_SetSwapInterval(1);             // swapping with the display, as the first context did
        SDL_GL_MakeCurrent(window_, nullptr);  // for the render thread to take
        renderer_->contextRestored();
    }

    static bool isBack(SDL_Keycode k) { return k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK; }

    // The mouse is finger 0. The engine gets view pixels; the script gets the design
    // point, which a headless run turns back into the same pixels of its own view.
    void touch(int x, int y, e2d::TouchPhase phase) {
        e2d::Director& d = e2d::director();
        const e2d::Vec2 px = pixel(x, y);
        if (recorder_) {
            const e2d::Vec2 at = d.view()->toDesign(px);
            if (phase == e2d::TouchPhase::Began) recorder_->down(at);
            else if (phase == e2d::TouchPhase::Moved) recorder_->move(at);
            else recorder_->up(at);
        }
        if (phase == e2d::TouchPhase::Began) d.events().touchBegan(0, px);
        else if (phase == e2d::TouchPhase::Moved) d.events().touchMoved(0, px);
        else d.events().touchEnded(0, px);
    }

    void background(bool on) {
        if (on == inBackground_) return;
        inBackground_ = on;
        if (recorder_) on ? recorder_->background() : recorder_->foreground();
        on ? run_->app()->onBackground() : run_->app()->onForeground();
    }

    void videoDone() {
        if (recorder_) recorder_->videoDone();
        if (game_.videoDone) game_.videoDone();
    }
    void videoFail() {
        if (recorder_) recorder_->videoFail();
        if (game_.videoFail) game_.videoFail();
    }
    void alertDone(const std::string& id, int index) {
        if (recorder_) recorder_->alertDismissed(id, index);
        if (game_.alertDidDismiss) game_.alertDidDismiss(id, index);
    }

    bool unseen() const { return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0; }

    const GameEntry& game_;
    Window& w_;
    SDL_Window* window_;
    bool verbose_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::optional<FrameClock> clock_;
    PaceStats pace_;
    std::optional<JsonLinesTrace> trace_;        // outlives the director, which writes to it
    std::unique_ptr<e2d::GlRenderer> renderer_;  // outlives every picture below
    std::unique_ptr<OverlayRenderer> withOverlay_;
    DesktopOverlay overlay_;
    std::optional<ScriptRecorder> recorder_;
    std::unique_ptr<Game> run_;
    DesktopPlatform* platform_ = nullptr;  // owned by the director
    std::uint64_t frames_ = 0;
    double interval_ = 1.0 / 60;
    bool quit_ = false, touching_ = false, inBackground_ = false;
    bool exposed_ = false, shownPaused_ = false;
};

// Why the recording cannot be made, before anything is written: "" when it can.
std::string recordingRefused(const Options& o) {
    if (o.record.empty()) return "";
    if (writeRecordingHeader({o.record, o.appSettings}).empty())
        return "the command that replays it would be longer than a script line (" +
               std::to_string(script::kMaxLineLength) + " characters): use a shorter FILE or shorter values";
    return whyNotRecord(o.record, o.data);
}

}  // namespace

int runDesktop(int argc, char** argv, const GameEntry& game) {
    const std::optional<Options> o = parseOptions(argc, argv, game);
    if (!o) {
        std::cerr << kUsage;
        return 2;
    }
    if (o->help) {
        std::cout << kUsage;
        return 0;
    }
    e2d::setDebugLogEcho(o->verbose);
    if (const std::string why = recordingRefused(*o); !why.empty()) {
        std::cerr << "hotdog: --record: " << why << "\n";
        return 2;
    }
    auto open = [](std::ofstream& f, const std::string& path, const char* what) {
        if (path.empty()) return true;
        f.open(path, std::ios::trunc);
        if (!f) std::cerr << "hotdog: cannot write the " << what << " \"" << path << "\"\n";
        return bool(f);
    };
    std::ofstream record, trace;
    if (!open(record, o->record, "recording") || !open(trace, o->trace, "trace")) return 1;
    auto run = std::make_unique<Game>(game);
    if (!run->app()) {
        std::cerr << "hotdog: the game did not start\n";
        return 1;
    }
    Window w;
    if (const int status = openWindow(w, run->app()->surfaceAttributes(), game.designSize)) return status;
    if (std::string error; !o->record.empty() && !keepStartingSettings(o->record, o->data, error)) {
        std::cerr << "hotdog: " << error << "\n";
        return 1;
    }
    try {
        Session session(*o, std::move(run), w, o->record.empty() ? nullptr : &record,
                        o->trace.empty() ? nullptr : &trace);
        return session.run();
    } catch (const std::exception& e) {
        std::cerr << "hotdog: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace hdk
