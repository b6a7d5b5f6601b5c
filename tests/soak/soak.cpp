// The random-input soak: the real game, headless, played by a seeded monkey.
//
//   hdk_soak SEED EVENTS [--gl] [--data DIR] [--assets DIR] [--progress N]
//
// The mix of events (each drawn from the seed; percent):
//   taps 50   (70 % on a visible button or sprite of the current screen, buttons three
//              times as likely as sprites; the rest anywhere)
//   drags 15  (from a target to a random point or another target, 2..12 moves over
//              0.05..0.5 s; one in twenty ends cancelled)
//   waits 16  (1..10 frames mostly, sometimes up to 4 s)
//   back key 5, background/foreground pair 3 (0..60 frames apart)
//   host callbacks 11: VideoDone 2, VideoFail 2, Pause/Resume pair 2, ScaleMyView 2,
//              alertDidDismiss 3 (the latest alert's id or a junk id; index -1, -2 or any)
// Every event but a wait is followed by 0..3 frames. When the game ends itself (the exit
// dialog answered yes) it is launched again on the same data folder.
//
// It fails (exit status 1, naming the seed and the event) on:
//   - a frame that takes more than 5 s (of main-thread CPU time, so that a busy machine
//     does not fail it; a frame blocked for good is left to the test's timeout);
//   - a dead screen: input switched off (the global switch, or a fade) for 60 simulated
//     seconds in a row with no scene change;
//   - an exception out of the game; a crash or a sanitizer report ends the process, with
//     the seed and event printed first.
// A run is a pure function of SEED and EVENTS: the same arguments replay it exactly, and
// `hdk_soak SEED K+1` stops right after event K.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "app/HostBridge.hpp"
#include "game_driver.hpp"

namespace {

using e2d::TouchPhase;
using e2d::Vec2;

constexpr double kSlowFrame = 5.0;    // CPU seconds
constexpr int kDeadFrames = 60 * 60;  // simulated minute of input switched off

// What a crash handler prints: where the run was.
volatile std::sig_atomic_t g_event = -1;
unsigned long long g_seed = 0;

void printWhere() {
    char line[128];
    const int n = std::snprintf(line, sizeof line, "soak: stopped at event %ld of seed %llu\n", long(g_event), g_seed);
    if (n > 0) (void)!write(2, line, std::size_t(n));
}

extern "C" void onFatalSignal(int sig) {
    printWhere();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

extern "C" void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));

namespace {

class Monkey : hdk::RandomTouches {
public:
    Monkey(unsigned long long seed, hdk::GameDriver& game) : RandomTouches(seed), game_(game) {}

    // Returns an error message, or "" when the event went well.
    std::string event() {
        const int roll = pick(100);
        if (roll < 50) tap();
        else if (roll < 65) drag();
        else if (roll < 81) return wait(pick(10) == 0 ? 1 + pick(240) : 1 + pick(10));
        else if (roll < 86) game_.backKey();
        else if (roll < 89) backgroundForeground();
        else hostCall();
        return wait(pick(4));
    }

    double slowest() const { return slowest_; }
    long frames() const { return frames_; }

private:
    Vec2 target() { return onSomething(); }

    void tap() { game_.tap(target()); }

    void drag() {
        const Vec2 from = target();
        const Vec2 to = pick(2) ? target() : anywhere();
        const int moves = 2 + pick(11);
        const int frames = 3 + pick(28);
        game_.touch(TouchPhase::Began, from);
        int done = 0;
        for (int k = 1; k <= moves; ++k) {
            const int due = k * frames / moves;
            step(due - done);
            done = due;
            if (game_.ended()) return;
            game_.touch(TouchPhase::Moved, from + (to - from) * (float(k) / float(moves)));
        }
        game_.touch(pick(20) ? TouchPhase::Ended : TouchPhase::Cancelled, to);
    }

    void backgroundForeground() {
        game_.background();
        step(pick(61));
        if (!game_.ended()) game_.foreground();
    }

    void hostCall() {
        switch (pick(11)) {
            case 0:
            case 1: VideoDone(); break;
            case 2:
            case 3: VideoFail(); break;
            case 4:
            case 5:
                Pause();
                step(pick(61));
                Resume();
                break;
            case 6:
            case 7: ScaleMyView(pick(2) == 0); break;
            default: {
                static const char* junk[] = {"", "alert-0", "alert-999999", "last", "alert-1 ", "\xff\xfe"};
                const std::string last = game_.lastAlertId();
                const std::string id = (pick(3) && !last.empty()) ? last : junk[pick(6)];
                const int indices[] = {-1, -2, 0, 1, -3, 7};
                alertDidDismiss(id, indices[pick(6)]);
            }
        }
    }

    void step(int n) {
        for (int i = 0; i < n && !game_.ended(); ++i) {
            const double t = game_.frame();
            ++frames_;
            if (t > slowest_) slowest_ = t;
            if (t > kSlowFrame) error_ = "a frame took " + std::to_string(t) + " s on " + game_.sceneName();
            e2d::Director& d = e2d::director();
            const bool dead = !d.events().isEnabled() || d.isInTransition();
            if (game_.sceneChanges() != lastChanges_ || !dead) {
                deadFrames_ = 0;
                lastChanges_ = game_.sceneChanges();
            } else if (++deadFrames_ > kDeadFrames) {
                error_ = "input has been off for a simulated minute on " + game_.sceneName();
            }
        }
    }

    std::string wait(int n) {
        step(n);
        std::string e;
        std::swap(e, error_);
        return e;
    }

    hdk::GameDriver& game_;
    std::string error_;
    double slowest_ = 0;
    long frames_ = 0;
    int deadFrames_ = 0, lastChanges_ = -1;
};

int usage() {
    std::fprintf(stderr, "usage: hdk_soak SEED EVENTS [--gl] [--data DIR] [--assets DIR] [--progress N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    char* end = nullptr;
    g_seed = std::strtoull(argv[1], &end, 10);
    if (*end) return usage();
    const long events = std::strtol(argv[2], &end, 10);
    if (*end || events < 0) return usage();
    hdk::GameDriver::Options o;
    o.assetDir = HDK_SOAK_ASSETS;
    long progress = 0;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--gl") o.gl = true;
        else if (a == "--data" && i + 1 < argc) o.dataDir = argv[++i];
        else if (a == "--assets" && i + 1 < argc) o.assetDir = argv[++i];
        else if (a == "--progress" && i + 1 < argc) progress = std::strtol(argv[++i], nullptr, 10);
        else return usage();
    }
    const bool ownData = o.dataDir.empty();
    if (ownData) {
        char dir[] = "/tmp/hdk-soak-XXXXXX";
        if (!mkdtemp(dir)) {
            std::perror("soak: mkdtemp");
            return 1;
        }
        o.dataDir = dir;
    }
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) std::signal(sig, onFatalSignal);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(printWhere);
    std::fprintf(stderr, "soak: seed %llu, %ld events%s\n", g_seed, events, o.gl ? ", drawing with GL" : "");

    int status = 0;
    std::map<std::string, long> visits;
    long launches = 0;
    double slowest = 0;
    long frames = 0;
    try {
        hdk::GameDriver game(o);
        if (o.gl && !game.renderer()) std::fprintf(stderr, "soak: no GL (%s); not drawing\n", game.glError().c_str());
        Monkey monkey(g_seed, game);
        int changes = 0;
        for (long i = 0; i < events && status == 0; ++i) {
            g_event = std::sig_atomic_t(i);
            if (!game.running() || game.ended()) {
                game.launch();
                ++launches;
            }
            const std::string error = monkey.event();
            if (game.sceneChanges() != changes) {
                changes = game.sceneChanges();
                ++visits[game.sceneName()];
            }
            if (!error.empty()) {
                std::fprintf(stderr, "soak: FAILED at event %ld of seed %llu: %s\n", i, g_seed, error.c_str());
                status = 1;
            }
            if (progress > 0 && (i + 1) % progress == 0)
                std::fprintf(stderr, "soak: %ld events, %ld frames, on %s\n", i + 1, monkey.frames(),
                             game.sceneName().c_str());
        }
        slowest = monkey.slowest();
        frames = monkey.frames();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak: FAILED at event %ld of seed %llu: %s\n", long(g_event), g_seed, e.what());
        status = 1;
    }
    g_event = -1;
    if (ownData) std::filesystem::remove_all(o.dataDir);

    std::printf(
        "soak: seed %llu: %ld events, %ld frames (%.0f simulated s), %ld launches, slowest frame %.1f ms of CPU\n",
        g_seed, events, frames, double(frames) / 60, launches, slowest * 1e3);
    std::printf("soak: screens entered:");
    for (const auto& [name, n] : visits) std::printf(" %s %ld", name.c_str(), n);
    std::printf("\n%s\n", status == 0 ? "soak: passed" : "soak: FAILED");
    return status;
}
