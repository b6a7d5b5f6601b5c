#include "desktop.hpp"

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>

#include <e2d/e2d.hpp>
#include <e2d/gl_renderer.hpp>

#include "desktop_host.hpp"
#include "script_recorder.hpp"
#include "sdl_audio.hpp"

namespace hdk {
namespace {

constexpr double kMaxFrame = 0.1;  // a stall (dragging the window, a debugger) is not a time jump

constexpr const char* kUsage =
    "usage: hotdog [--data DIR] [--assets DIR] [--record FILE] [--video-fails] [--NAME VALUE]\n"
    "       hotdog --headless --script FILE ...\n"
    "  --data DIR     folder of the settings store (default the user's data folder)\n"
    "  --assets DIR   the built asset folder\n"
    "  --record FILE  write the session's input as a scenario script\n"
    "  --video-fails  the simulated rewarded video fails (VideoFail instead of VideoDone)\n"
    "  --NAME VALUE   an app setting of the game (for instance --privacy-url URL)\n";

struct Options {
    std::string data, assets, record;
    bool videoFails = false;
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
        } else if (a == "--video-fails") o.videoFails = true;
        else {
            try {
                if (takeAppSetting(game, argc, argv, i)) continue;
            } catch (const std::invalid_argument& e) {
                std::cerr << "hotdog: " << e.what() << "\n";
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

bool openWindow(Window& w, const e2d::Application::SurfaceAttributes& s, e2d::Size size) {
    // Our GLES2 calls go through libGLESv2, which follows an EGL context.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // Mesa's threaded GL front end takes the driver's vertex work off the game's thread
    // (the renderer never reads GL state back, so it never stalls); the user may override.
    setenv("mesa_glthread", "true", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::cerr << "hotdog: no display (" << SDL_GetError() << "); try --headless\n";
        return false;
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
        return false;
    }
    w.context = SDL_GL_CreateContext(w.window);
    if (!w.context) {
        std::cerr << "hotdog: no OpenGL ES 2.0 context: " << SDL_GetError() << "\n";
        return false;
    }
    if (SDL_GL_SetSwapInterval(1) != 0) e2d::logf("no vsync: %s", SDL_GetError());
    return true;
}

class Session {
public:
    Session(const Options& o, std::unique_ptr<Game> game, SDL_Window* window, std::ostream* record)
        : game_(game->entry()),
          window_(window),
          overlay_(DesktopOverlay::Callbacks{[this] { videoDone(); }, [this] { videoFail(); },
                                             [this](const std::string& id, int index) { alertDone(id, index); }},
                   o.videoFails) {
        if (record) recorder_.emplace(*record);
        renderer_ = e2d::makeGlRenderer(drawableSize(window), game_.designSize);
        withOverlay_ = std::make_unique<OverlayRenderer>(*renderer_, overlay_);
        HostSetup s;
        s.assetDir = o.assets;
        s.dataDir = o.data;
        s.audio = openSdlAudio(o.assets);
        s.host = desktopHost(overlay_);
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
        Uint64 last = SDL_GetPerformanceCounter();
        const double ticks = double(SDL_GetPerformanceFrequency());
        while (!quit_ && !d.hasEnded()) {
            // Input and host answers arrive between frames, as in a headless run.
            if (recorder_) recorder_->setTime(clock_);
            for (SDL_Event e; SDL_PollEvent(&e);) handle(e);
            const Uint64 now = SDL_GetPerformanceCounter();
            const double dt = std::clamp(double(now - last) / ticks, 0.0, kMaxFrame);
            last = now;
            overlay_.update(dt);
            platform_->reap();
            clock_ += dt;
            d.mainLoop(dt);
            SDL_GL_SwapWindow(window_);
        }
        return 0;
    }

private:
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
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        const e2d::Size px = drawableSize(window_);
                        renderer_->resize(px);
                        d.view()->setFrameSize(px);
                        break;
                    }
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
            case SDL_KEYDOWN:
                if (isBack(e.key.keysym.sym) && !e.key.repeat && !overlay_.active())
                    d.events().keyPressed(e2d::KeyCode::Back);
                break;
            case SDL_KEYUP:
                if (isBack(e.key.keysym.sym) && !overlay_.active()) {
                    if (recorder_) recorder_->keyBack();
                    d.events().keyReleased(e2d::KeyCode::Back);
                }
                break;
            default: break;
        }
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

    const GameEntry& game_;
    SDL_Window* window_;
    std::unique_ptr<e2d::GlRenderer> renderer_;  // outlives every picture below
    std::unique_ptr<OverlayRenderer> withOverlay_;
    DesktopOverlay overlay_;
    std::optional<ScriptRecorder> recorder_;
    std::unique_ptr<Game> run_;
    DesktopPlatform* platform_ = nullptr;  // owned by the director
    double clock_ = 0;
    bool quit_ = false, touching_ = false, inBackground_ = false;
};

}  // namespace

int runDesktop(int argc, char** argv, const GameEntry& game) {
    const std::optional<Options> o = parseOptions(argc, argv, game);
    if (!o) {
        std::cerr << kUsage;
        return 2;
    }
    std::ofstream record;
    if (!o->record.empty()) {
        record.open(o->record, std::ios::trunc);
        if (!record) {
            std::cerr << "hotdog: cannot write \"" << o->record << "\"\n";
            return 1;
        }
    }
    auto run = std::make_unique<Game>(game);
    if (!run->app()) {
        std::cerr << "hotdog: the game did not start\n";
        return 1;
    }
    Window w;
    if (!openWindow(w, run->app()->surfaceAttributes(), game.designSize)) return 1;
    try {
        Session session(*o, std::move(run), w.window, o->record.empty() ? nullptr : &record);
        return session.run();
    } catch (const std::exception& e) {
        std::cerr << "hotdog: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace hdk
