// LD_PRELOAD=libfake_vsync.so HDK_FAKE_HZ=75 [HDK_FAKE_LATE_EVERY=10] hotdog --verbose
//
// Xvfb has no refresh to wait for, so a window there paces itself by the clock. This
// library stands in for a display that refreshes HDK_FAKE_HZ times a second: each swap
// returns at the next refresh after it was asked for (every HDK_FAKE_LATE_EVERY-th one a
// refresh later still, a frame that came late), and the display mode says that rate. At
// exit it writes how the swaps came: their count, rate and the spread of their intervals.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double envNumber(const char* name, double otherwise) {
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : otherwise;
}

struct Display {
    double hz = envNumber("HDK_FAKE_HZ", 60);
    long lateEvery = long(envNumber("HDK_FAKE_LATE_EVERY", 0));
    Clock::time_point start = Clock::now(), last;
    long swaps = 0;
    double sum = 0, squares = 0, shortest = 1e9, longest = 0;

    Clock::duration refresh() const {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / hz));
    }
    // The refresh after `t` (the display's refreshes fall on a fixed grid from its start).
    Clock::time_point after(Clock::time_point t) const {
        const auto r = refresh();
        return start + ((t - start) / r + 1) * r;
    }
    void swapped() {
        Clock::time_point at = after(Clock::now());
        if (lateEvery > 0 && (swaps + 1) % lateEvery == 0) at += refresh();
        std::this_thread::sleep_until(at);
        const Clock::time_point now = Clock::now();
        if (swaps++ > 0) {
            const double ms = std::chrono::duration<double, std::milli>(now - last).count();
            sum += ms;
            squares += ms * ms;
            shortest = std::min(shortest, ms);
            longest = std::max(longest, ms);
        }
        last = now;
    }
    ~Display() {
        if (swaps < 2) return;
        const double n = double(swaps - 1), mean = sum / n;
        std::fprintf(stderr,
                     "fake display %.0f Hz: %ld swaps, %.2f a second, intervals %.2f ms (sd %.2f, %.2f..%.2f)\n", hz,
                     swaps, 1000 / mean, mean, std::sqrt(std::max(0.0, squares / n - mean * mean)), shortest, longest);
    }
};

Display& display() {
    static Display d;
    return d;
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void SDL_GL_SwapWindow(SDL_Window* window) {
    static const auto swap = real<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
    swap(window);
    display().swapped();
}

int SDL_GetCurrentDisplayMode(int index, SDL_DisplayMode* mode) {
    static const auto get = real<int (*)(int, SDL_DisplayMode*)>("SDL_GetCurrentDisplayMode");
    const int result = get(index, mode);
    if (result == 0) mode->refresh_rate = int(std::lround(display().hz));
    return result;
}
}
