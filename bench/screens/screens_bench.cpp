// bench_screens [--no-gl] [--peaks] [--size WxH] [--shots DIR]: the game's screens, each reached the way a
// player reaches it
// (launch, title, play, level 1, each station's completion hand-off through the loading
// screen, then the stations of levels 2 and 3 that exist), measured in steady state:
//   cpu    main-thread CPU per frame: update and draw submission (CLOCK_THREAD_CPUTIME_ID)
//   frame  wall time per frame (mean and 95th percentile), until the GPU is done, in a
//          1136 x 640 framebuffer (--size another; --shots writes each screen's picture)
//   draws  draw calls per frame (Renderer::drawCallsLastFrame)
//   screens pixels rasterised per frame, in screens' worth (1.00 = the window's area once)
//   allocs heap allocations per frame (a counting global operator new)
//   tex    texture memory the renderer holds in GL
//   pix    picture pixels held on the CPU (decoded, not on the GPU yet); tex + pix is what
//          the screen's pictures cost, whichever side holds them
// and once: launch to first frame (from creating the GL context), the longest frame of
// each station's opening, and the peak resident memory of each part of the run (launch
// and title, the title's switch to the level selection, each level) and of the whole run:
// the parts follow one another with no gap, so every transition is in one of them.
// --peaks writes each frame that raises the peak (frame, screen, peak, resident) to stderr.
// Every frame the bench runs, settling ones too, waits for the GPU (glFinish): a software
// renderer would otherwise queue hundreds of frames, which then land in a later measured
// frame and hold their memory meanwhile.
#include <GLES2/gl2.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "app/GameState.hpp"
#include "game_driver.hpp"
#include "screens/LevelScreen.hpp"
#include "screens/LoadingScreen.hpp"
#include "screens/SceneRegistry.hpp"

#include "png/png_file.hpp"

// ---- allocation counting ----------------------------------------------------------------
namespace {
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
}  // namespace

// gcc takes the free() in these replacements for a mismatch with the new they replace.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (t_counting) ++t_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
#pragma GCC diagnostic pop

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMeasured = 120;  // frames per screen, two seconds

// A field of /proc/self/status in MB ("VmRSS", "VmHWM"), or -1.
double statusMb(const char* field) {
    double kb = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atof(line + n + 1);
        std::fclose(f);
    }
    return kb < 0 ? -1 : kb / 1024;
}

double residentMb() { return statusMb("VmRSS"); }
double peakMb() { return statusMb("VmHWM"); }

// Starts a new peak of resident memory (Linux: writing 5 to clear_refs resets VmHWM).
void resetPeak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Frame {
    double cpuMs = 0, wallMs = 0;
    long allocations = 0;
    std::size_t draws = 0;
    double screens = 0;
};

double mb(std::size_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

class Bench {
public:
    Bench(bool gl, bool peaks, e2d::Size framebuffer, std::string shots)
        : gl_(gl), peaks_(peaks), framebuffer_(framebuffer), shots_(std::move(shots)) {}

    int run() {
        char dir[] = "/tmp/hdk-bench-screens-XXXXXX";
        if (!mkdtemp(dir)) {
            std::perror("bench_screens: mkdtemp");
            return 1;
        }
        const auto t0 = Clock::now();
        hdk::GameDriver game({dir, HDK_BENCH_ASSETS, gl_, framebuffer_});
        game_ = &game;
        if (gl_ && !game.renderer())
            std::fprintf(stderr, "bench_screens: no GL (%s); nothing is drawn\n", game.glError().c_str());
        game.launch();
        frame();
        const double launchMs = ms(Clock::now() - t0);
        const double firstFrameMb = peakMb();

        // The loading screen runs 3.1 s before the title: measure two seconds of it.
        frames(30);
        measure("LoadingScreen");
        reach("MainScreen", 8);  // the kitchen comes together, the play button rises
        measure("MainScreen");
        endPart("launch and title");
        game.tap({514, 213});  // play
        reach("LevelScreen", 3);
        measure("LevelScreen");
        endPart("title to level selection");
        game.tap({568, 320});  // level 1
        for (int level = 1; level <= LevelScreen::kLevels; ++level) {
            visitLevel(level, /*fromLevelScreen=*/level == 1);
            endPart("level " + std::to_string(level));
        }
        game.shutdown();
        std::filesystem::remove_all(dir);

        std::printf("%-22s %8s %9s %9s %7s %8s %8s %8s %8s %8s %10s\n", "screen", "cpu ms", "frame ms", "p95 ms",
                    "draws", "screens", "allocs", "tex MB", "pix MB", "rss MB", "open ms");
        for (const Row& r : rows_) {
            std::printf("%-22s %8.3f %9.3f %9.3f %7.1f %8.2f %8.1f %8.2f %8.2f %8.1f", r.name.c_str(), r.cpuMs,
                        r.wallMs, r.p95Ms, r.draws, r.screens, r.allocations, r.textureMb, r.pixelMb, r.residentMb);
            if (r.openMs >= 0) std::printf(" %10.2f", r.openMs);
            std::printf("\n");
        }
        for (const std::string& m : missing_) std::printf("%-22s not reached\n", m.c_str());
        std::printf("launch to first frame     %.1f ms (goal <= 150)\n", launchMs);
        std::printf("longest station opening   %.1f ms (goal <= 20)\n", longestOpening_);
        std::printf("peak memory at the first frame  %.1f MB\n", firstFrameMb);
        double whole = 0;
        for (const auto& [part, peak] : partPeakMb_) {
            std::printf("peak memory over %-26s %.1f MB\n", part.c_str(), peak);
            whole = std::max(whole, peak);
        }
        std::printf("peak memory over the whole run %.1f MB%s\n", whole, gl_ ? " (goal <= 100)" : "");
        return 0;
    }

private:
    struct Row {
        std::string name;
        double cpuMs = 0, wallMs = 0, p95Ms = 0, draws = 0, screens = 0, allocations = 0, openMs = -1, residentMb = 0,
               textureMb = 0, pixelMb = 0;
    };

    // The peak since the last part ended is this part's; the next starts from now.
    void endPart(const std::string& name) {
        partPeakMb_.emplace_back(name, std::max(partPeak_, peakMb()));
        resetPeak();
        partPeak_ = 0;
    }

    Frame frame() {
        Frame f;
        t_allocations = 0;
        t_counting = true;
        const auto w0 = Clock::now();
        f.cpuMs = game_->frame() * 1e3;
        t_counting = false;
        if (game_->renderer()) glFinish();
        f.wallMs = ms(Clock::now() - w0);
        f.allocations = t_allocations;
        if (const e2d::GlRenderer* r = game_->renderer()) {
            f.draws = r->drawCallsLastFrame();
            const e2d::Size fb = r->framebufferSize();
            f.screens = r->pixelsLastFrame() / double(fb.width * fb.height);
        }
        ++frameCount_;
        // Read every frame: the kernel's high-water mark is brought up to date only when
        // memory is unmapped, so a peak handed back another way (a heap trimmed in place)
        // would be gone from it by the end of the part.
        const double peak = peakMb();
        if (peaks_ && peak > partPeak_ + 0.05)
            std::fprintf(stderr, "peak: frame %ld %s %.1f MB (resident %.1f, tex %.1f, pix %.1f)\n", frameCount_,
                         game_->sceneName().c_str(), peak, residentMb(),
                         game_->renderer() ? mb(game_->renderer()->textureBytes()) : 0.0,
                         mb(e2d::director().textures().cpuBytes()));
        partPeak_ = std::max(partPeak_, peak);
        return f;
    }

    void frames(int n) {
        for (int i = 0; i < n && !game_->ended(); ++i) frame();
    }

    // Runs frames until `name` runs with input on and no fade, then `settle` more
    // seconds for its entrance. Returns the longest frame from the request of the scene
    // to one second after it (its opening), or -1 when it never came. `before` is the
    // count of scene requests before the one awaited.
    double reach(const std::string& name, double settle, int before = -1) {
        if (before < 0) before = game_->sceneChanges();
        double longest = 0;
        int sinceRequest = -1;
        for (int i = 0; i < 60 * 20; ++i) {
            const Frame f = frame();
            if (sinceRequest < 0 && game_->sceneChanges() != before && game_->sceneName() == name) sinceRequest = 0;
            if (sinceRequest >= 0) {
                longest = std::max(longest, f.wallMs);
                if (++sinceRequest > 60 && !e2d::director().isInTransition() && e2d::director().events().isEnabled()) {
                    frames(int(settle * 60));
                    return longest;
                }
            }
        }
        missing_.push_back(name);
        return -1;
    }

    void measure(const std::string& name, double openMs = -1) {
        std::vector<Frame> frames;
        for (int i = 0; i < kMeasured; ++i) frames.push_back(frame());
        if (!shots_.empty() && game_->renderer()) shoot(name);
        Row r;
        r.name = name;
        r.openMs = openMs;
        std::vector<double> walls;
        for (const Frame& f : frames) {
            r.cpuMs += f.cpuMs / kMeasured;
            r.wallMs += f.wallMs / kMeasured;
            r.draws += double(f.draws) / kMeasured;
            r.screens += f.screens / kMeasured;
            r.allocations += double(f.allocations) / kMeasured;
            walls.push_back(f.wallMs);
        }
        std::sort(walls.begin(), walls.end());
        r.p95Ms = walls[std::size_t(kMeasured * 95 / 100)];
        r.residentMb = residentMb();
        if (game_->renderer()) r.textureMb = mb(game_->renderer()->textureBytes());
        r.pixelMb = mb(e2d::director().textures().cpuBytes());
        rows_.push_back(r);
    }

    // A level's stations in order, each opened as the game opens it: the first from the
    // level selection (with its fade), the others by the finished station's next button
    // (FistLoad 2 through the loading screen).
    void visitLevel(int level, bool fromLevelScreen) {
        std::string station = LevelScreen::firstStation(level);
        int before = game_->sceneChanges();
        if (!fromLevelScreen) {
            if (!makeScene(station))
                return missing_.push_back(station + " (level " + std::to_string(level) + "): no such screen yet");
            WhichLevel = level;
            SubLevel = 0;
            e2d::director().replaceScene(makeScene(station), 1);
        }
        for (int s = 0;; ++s) {
            const std::string label = station + " (level " + std::to_string(level) + ")";
            const double open = reach(station, 2, before);
            if (open < 0) return;
            longestOpening_ = std::max(longestOpening_, open);
            measure(label, open);
            const char* next = LoadingScreen::nextStation(level, s);
            if (!next) return;
            station = next;
            FistLoad = 2;
            before = game_->sceneChanges();
            e2d::director().replaceScene(LoadingScreen::createScene(), 0);
        }
    }

    // The screen as it stands, into the shots folder as NAME.png.
    void shoot(const std::string& name) {
        const e2d::Size fb = game_->renderer()->framebufferSize();
        const auto px = game_->renderer()->readPixels();
        std::string error;
        if (!hdk::png::writePng(shots_ + "/" + name + ".png", int(fb.width), int(fb.height), px.data(), error))
            std::fprintf(stderr, "bench_screens: %s\n", error.c_str());
    }

    bool gl_, peaks_;
    e2d::Size framebuffer_;
    std::string shots_;
    hdk::GameDriver* game_ = nullptr;
    std::vector<std::pair<std::string, double>> partPeakMb_;
    long frameCount_ = 0;
    double partPeak_ = 0;
    std::vector<Row> rows_;
    std::vector<std::string> missing_;
    double longestOpening_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    bool gl = true, peaks = false;
    int w = 1136, h = 640;
    std::string shots;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        char end = 0;
        if (a == "--no-gl") {
            gl = false;
        } else if (a == "--peaks") {
            peaks = true;
        } else if (a == "--size" && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d%c", &w, &h, &end) == 2 && w > 0 &&
                   h > 0 && w <= 8192 && h <= 8192) {
            ++i;
        } else if (a == "--shots" && i + 1 < argc) {
            shots = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_screens [--no-gl] [--peaks] [--size WxH] [--shots DIR]\n");
            return 2;
        }
    }
    return Bench(gl, peaks, e2d::Size(float(w), float(h)), shots).run();
}
