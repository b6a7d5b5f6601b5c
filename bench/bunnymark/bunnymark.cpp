// Bunnymark: every bunny is a Sprite in one scene, moved each frame and drawn by the
// director through the GLES2 renderer. Scene, random numbers, arguments and the RESULT
// line follow the shared bunnymark contract so the figures compare with other engines.
//
//   bunnymark VARIANT N [WARMUP] [FRAMES] [MAX_WARM_S] [MAX_MEAS_S] [SHOT|-]
//   VARIANT: sprite (SDL2 window, GLES2 context, vsync off) or headless (EGL, no display)
// The picture is the contract's bunny.png (see bunnyPicture), drawn straight-alpha.
#include <GLES2/gl2.h>
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "e2d/director.hpp"
#include "e2d/gl_renderer.hpp"
#include "e2d/sprite.hpp"
#include "egl/headless_gl.hpp"
#include "png/png_file.hpp"

namespace {

// Steps a scene of bouncing sprites by a fixed time and measures what each frame costs. main opens
// one of two surfaces, gives the renderer that surface's context callbacks, fills the scene from
// the seeded generator, then loops over step, runFrame and present. Warm-up frames run the same
// loop but are not recorded; when they end, the wall clock and both CPU counters are read together
// as the baseline. The surface must outlive the renderer, whose callbacks point back into it, and
// the director must let go of the renderer before that is destroyed.
constexpr int kW = 1136, kH = 640;
constexpr double kDt = 1.0 / 60.0;
constexpr double kPi = 3.14159265358979323846;

// Park-Miller minimal standard generator.
struct Rng {
    // 64 bits wide because the product in next() can reach about 3.6e13. The modulus is prime and
    // the seed is no multiple of it, so the state never becomes 0 and results lie strictly between
    // 0 and 1. The first call gives 12345 * 16807 = 207482415, about 0.0966.
    std::uint64_t s = 12345;
    double next() {
        s = (s * 16807) % 2147483647;
        return double(s) / 2147483647.0;
    }
};

// Positions are kept in screen space (y down) as the contract states them; the sprite
// gets the mirrored y of our y-up design space.
struct Bunny {
    // Pixels, pixels per second, radians and radians per second; a is the opacity from 0.5 to 1.
    // Doubles hold the simulation, and step() narrows to float only when it writes to the sprite.
    double x, y, vx, vy, rot, vr, a;
    e2d::Sprite* sprite;
};

// The contract's picture: $BUNNY_PNG (set by the peers' run), else assets/bunny.png
// from where the bench runs, in straight alpha as the file holds it.
bool bunnyPicture(int& w, int& h, std::vector<std::uint8_t>& rgba, std::string& error) {
    const char* env = std::getenv("BUNNY_PNG");
    // An empty BUNNY_PNG counts as unset.
    const std::string path = env && *env ? env : "assets/bunny.png";
    if (hdk::png::readPng(path, w, h, rgba, error)) return true;
    error = "cannot read the bunny picture \"" + path + "\" (" + error + "); set BUNNY_PNG";
    return false;
}

// User plus system time of all threads in the process, so it includes the render thread, which
// threadCpuSeconds() leaves out when called from main.
double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Steady clock, so changes to the system time cannot bend an interval; only differences between
// two readings mean anything.
double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The GL context and its window (or the headless framebuffer). The renderer's render
// thread takes the context and ends each frame there: swap, or wait for the GPU headless.
class Surface {
public:
    virtual ~Surface() = default;
    virtual const char* api() const = 0;
    virtual e2d::GlContext context() = 0;
    virtual bool pumpEvents() { return true; }
};

class SdlSurface final : public Surface {
public:
    bool open(std::string& error) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            error = std::string("SDL_Init: ") + SDL_GetError();
            return false;
        }
        // SDL reads these attributes when the window and context are created, so they have to be
        // set before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window_ =
            SDL_CreateWindow("bunnymark", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW, kH, SDL_WINDOW_OPENGL);
        if (!window_) {
            error = std::string("SDL_CreateWindow: ") + SDL_GetError();
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            error = std::string("SDL_GL_CreateContext (GLES2): ") + SDL_GetError();
            return false;
        }
        // Applies to the current context, hence after its creation. With a swap interval of 1 the
        // frame times would show the display's refresh instead of the work.
        SDL_GL_SetSwapInterval(0);
        return true;
    }
    // Also runs after a failed open(), so either handle may still be null. The context goes before
    // the window it was made for.
    ~SdlSurface() override {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    const char* api() const override { return "SDL2 window, OpenGL ES 2.0 context"; }
    e2d::GlContext context() override {
        // Take, release and end of frame, in that order. A context can be current on only one
        // thread at a time, which is why release exists. The lambdas capture this, so they are
        // valid only while the surface lives.
        return {[this] { SDL_GL_MakeCurrent(window_, context_); }, [this] { SDL_GL_MakeCurrent(window_, nullptr); },
                [this] { SDL_GL_SwapWindow(window_); }};
    }
    bool pumpEvents() override {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) return false;
        return true;
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

class HeadlessSurface final : public Surface {
public:
    bool open(std::string& error) {
        gl_ = hdk::egl::HeadlessGl::create(kW, kH, error);
        return gl_ != nullptr;
    }
    const char* api() const override { return "EGL surfaceless, OpenGL ES 2.0 context, framebuffer object"; }
    e2d::GlContext context() override {
        // There is no swap to end a frame here, so glFinish blocks until the GPU has done the
        // work; otherwise frames could queue up and their cost would fall outside the measured
        // interval.
        return {[this] { gl_->makeCurrent(); }, [this] { gl_->release(); }, [] { glFinish(); }};
    }

private:
    std::unique_ptr<hdk::egl::HeadlessGl> gl_;
};

// The director clears to black; the shared scene asks for (26, 26, 31). This passes
// everything through and swaps only the clear colour.
class ClearColour final : public e2d::Renderer {
public:
    ClearColour(e2d::Renderer& inner, e2d::Color4F c) : inner_(inner), colour_(c) {}
    // The colour passed by the director is dropped on purpose; this is the one call that is not
    // forwarded unchanged.
    void beginFrame(e2d::Color4F) override { inner_.beginFrame(colour_); }
    void endFrame() override { inner_.endFrame(); }
    void drawQuads(e2d::Texture* t, e2d::BlendFunc b, float z, const e2d::Quad* q, std::size_t n) override {
        inner_.drawQuads(t, b, z, q, n);
    }
    void pushClip(float z, const e2d::Rect& r) override { inner_.pushClip(z, r); }
    void popClip(float z) override { inner_.popClip(z); }
    void renderToTexture(e2d::Texture& t, std::optional<e2d::Color4F> c,
                         const std::function<void(e2d::Renderer&)>& draw) override {
        inner_.renderToTexture(t, c, draw);
    }
    std::size_t drawCallsLastFrame() const override { return inner_.drawCallsLastFrame(); }

private:
    e2d::Renderer& inner_;
    e2d::Color4F colour_;
};

struct Args {
    std::string variant;
    int n = 0, warm = 60, frames = 300;
    double maxWarmS = 1.5, maxMeasS = 5;  // 0 = no time cap on that phase
    std::string shot;
};

bool parse(int argc, char** argv, Args& a) {
    if (argc < 3) return false;
    a.variant = argv[1];
    // atoi gives 0 for text that is no number, so a bad N or FRAMES is refused by the checks
    // below, while a bad WARMUP simply means no warm-up.
    a.n = std::atoi(argv[2]);
    if (argc > 3) a.warm = std::atoi(argv[3]);
    if (argc > 4) a.frames = std::atoi(argv[4]);
    if (argc > 5) a.maxWarmS = std::atof(argv[5]);
    if (argc > 6) a.maxMeasS = std::atof(argv[6]);
    if (argc > 7 && std::string(argv[7]) != "-") a.shot = argv[7];
    return (a.variant == "sprite" || a.variant == "headless") && a.n > 0 && a.warm >= 0 && a.frames > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!parse(argc, argv, args)) {
        std::fprintf(stderr, "usage: %s sprite|headless N [WARMUP] [FRAMES] [MAX_WARM_S] [MAX_MEAS_S] [SHOT|-]\n",
                     argv[0]);
        return 2;
    }
    std::unique_ptr<Surface> surface;
    std::string error;
    if (args.variant == "sprite") {
        auto s = std::make_unique<SdlSurface>();
        if (!s->open(error)) {
            std::fprintf(stderr, "bunnymark: %s\n", error.c_str());
            return 1;
        }
        surface = std::move(s);
    } else {
        auto s = std::make_unique<HeadlessSurface>();
        if (!s->open(error)) {
            std::fprintf(stderr, "bunnymark: %s\n", error.c_str());
            return 1;
        }
        surface = std::move(s);
    }
    // Mesa's threaded GL front end (mesa_glthread=true) moves the driver's work off the
    // main thread; its runs are labelled apart so they are never mixed with plain ones.
    const char* glthread = std::getenv("mesa_glthread");
    const std::string label = args.variant + (glthread && std::string(glthread) == "true" ? "-glthread" : "");
    // glGetString needs a context current on the calling thread, so this is printed before the
    // renderer's thread takes the context over.
    std::printf("RENDERER engine=e2d variant=%s api=\"%s\" gl_version=\"%s\" gl_vendor=\"%s\" gl_renderer=\"%s\"\n",
                label.c_str(), surface->api(), glGetString(GL_VERSION), glGetString(GL_VENDOR),
                glGetString(GL_RENDERER));

    auto renderer =
        e2d::makeGlRenderer(e2d::Size(kW, kH), e2d::Size(kW, kH), e2d::GlThreading::RenderThread, surface->context());
    e2d::Director& director = e2d::Director::start(e2d::Services{});
    ClearColour cleared(*renderer, e2d::Color4F{26 / 255.0f, 26 / 255.0f, 31 / 255.0f, 1});
    director.setRenderer(&cleared);
    auto scene = e2d::Scene::create();
    int bw = 0, bh = 0;
    std::vector<std::uint8_t> straight;
    if (!bunnyPicture(bw, bh, straight, error)) {
        std::fprintf(stderr, "bunnymark: %s\n", error.c_str());
        return 1;
    }
    auto picture = e2d::Texture::fromPixels(bw, bh, std::move(straight), "bunny.png");
    // HDK_WHOLE_QUADS=1 draws every bunny's whole rectangle, to compare the screenshot with.
    const char* whole = std::getenv("HDK_WHOLE_QUADS");
    const bool meshed = !(whole && std::string(whole) == "1");

    Rng rng;
    std::vector<Bunny> bunnies(std::size_t(args.n));
    // Each bunny takes seven numbers in a fixed order: x, y, vx, vy, rot, vr, a. Adding, dropping
    // or reordering a draw changes every later value and so the whole scene. The first bunny's x
    // is 0.0966 * 1104 + 16, about 122.7.
    for (Bunny& b : bunnies) {
        b.x = rng.next() * (kW - 32) + 16;
        b.y = rng.next() * (kH - 32) + 16;
        b.vx = (2 * rng.next() - 1) * 200;
        b.vy = (2 * rng.next() - 1) * 200;
        b.rot = rng.next() * 2 * kPi;
        b.vr = (2 * rng.next() - 1) * 3;
        b.a = 0.5 + 0.5 * rng.next();
        auto s = e2d::Sprite::createWithTexture(picture);
        s->setBlendFunc(e2d::BlendFunc::straight());
        s->setMeshed(meshed);
        s->setOpacity(std::uint8_t(std::lround(b.a * 255)));
        scene->addChild(s);
        // The local Ptr ends with this iteration, so the raw pointer relies on the scene to keep
        // its child alive.
        b.sprite = s.get();
    }
    director.runWithScene(scene);

    auto step = [&] {
        constexpr double lo = 16, xmax = kW - 16, ymax = kH - 16;
        for (Bunny& b : bunnies) {
            b.x += b.vx * kDt;
            b.y += b.vy * kDt;
            // Puts the bunny back on the edge and reverses it in one go, so it cannot stay outside
            // and flip every frame. With x = 1119 and vx = 120 the move gives 1121, which becomes
            // 1120 with vx = -120; the next frame gives 1118.
            if (b.x < lo || b.x > xmax) b.x = std::clamp(b.x, lo, xmax), b.vx = -b.vx;
            if (b.y < lo || b.y > ymax) b.y = std::clamp(b.y, lo, ymax), b.vy = -b.vy;
            b.rot += b.vr * kDt;
            b.sprite->setPosition(float(b.x), float(kH - b.y));
            b.sprite->setRotation(float(b.rot * 180 / kPi));
        }
    };

    std::vector<double> frameMs;
    frameMs.reserve(std::size_t(args.frames));
    std::size_t drawCalls = 0;
    const double tStart = nowSeconds();
    double tPrev = tStart, tMeas = 0, cpu0 = 0, thread0 = 0;
    int warmDone = 0;  // warm-up frames run
    bool measuring = args.warm == 0;
    if (measuring) {
        tMeas = tStart;
        cpu0 = processCpuSeconds();
        thread0 = threadCpuSeconds();
    }
    for (int frame = 1;; ++frame) {
        if (!surface->pumpEvents()) break;
        step();
        director.runFrame(kDt);
        // Frame 1 shows the scene after exactly one step, whatever the speed of the machine. The
        // pixels are read before present() because a swap may leave the back buffer undefined.
        if (frame == 1 && !args.shot.empty()) {
            const auto px = renderer->readPixels();
            if (!hdk::png::writePng(args.shot, kW, kH, px.data(), error))
                std::fprintf(stderr, "bunnymark: %s\n", error.c_str());
        }
        renderer->present();
        const double t = nowSeconds();
        if (!measuring) {
            ++warmDone;
            // Whichever comes first ends the warm-up, the frame count or the time cap. At 20
            // frames a second the defaults stop after 30 frames, at 1.5 s, not 60.
            if (warmDone >= args.warm || (args.maxWarmS > 0 && t - tStart >= args.maxWarmS)) {
                measuring = true;
                // This same t becomes tPrev below, so the first recorded interval starts exactly
                // where the measured phase does.
                tMeas = t;
                cpu0 = processCpuSeconds();
                thread0 = threadCpuSeconds();
            }
        } else {
            frameMs.push_back((t - tPrev) * 1000);
            drawCalls = renderer->drawCallsLastFrame();
            if (int(frameMs.size()) >= args.frames || (args.maxMeasS > 0 && t - tMeas >= args.maxMeasS)) break;
        }
        tPrev = t;
    }
    const double tEnd = nowSeconds();
    // At least 1, so the divisions below hold when the window is closed before any frame was
    // recorded.
    const double frames = double(std::max<std::size_t>(frameMs.size(), 1));
    const double procMs = (processCpuSeconds() - cpu0) * 1000 / frames;
    const double mainMs = (threadCpuSeconds() - thread0) * 1000 / frames;
    double mean = 0;
    for (double ms : frameMs) mean += ms;
    mean /= frames;
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank.
    const double p95 = sorted.empty() ? 0 : sorted[std::size_t(std::ceil(0.95 * double(sorted.size()))) - 1];
    // Steps have a fixed length, so this sum depends on N and the number of frames run, not on
    // speed. Runs cut short by a time cap at different frames give different sums.
    double chk = 0;
    for (const Bunny& b : bunnies) chk += b.x + b.y;

    // The director drops its pointer to the wrapper and shuts down before the renderer goes. The
    // surface, declared first in main, is destroyed last.
    director.setRenderer(nullptr);
    e2d::Director::shutdown();
    renderer.reset();
    // cpu_s covers the whole process from its start, including loading and warm-up, unlike the
    // per-frame CPU figures; draw_calls is that of the last recorded frame.
    std::printf(
        "RESULT engine=e2d variant=%s n=%d warm=%d frames=%zu mean_ms=%.3f p95_ms=%.3f proc_cpu_ms=%.3f "
        "main_cpu_ms=%.3f cpu_s=%.3f wall_meas_s=%.3f chk=%.1f draw_calls=%zu\n",
        label.c_str(), args.n, warmDone, frameMs.size(), mean, p95, procMs, mainMs, processCpuSeconds(), tEnd - tMeas,
        chk, drawCalls);
    return 0;
}
