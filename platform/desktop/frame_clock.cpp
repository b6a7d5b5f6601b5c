#include "frame_clock.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace hdk {
namespace {

// A frame may run its step this far ahead of real time (in steps). Half a step keeps
// the owed time centred, so jitter at 60 Hz never splits one step into none and two;
// a little less than half keeps the threshold off the exact fractions that common
// rates make (75 Hz: fifths, 144 Hz: twelfths), where rounding would pick the pattern.
constexpr double kLead = 0.47;
// Longer than this between two frames is a stall (a dragged window, a debugger): the
// schedule starts again rather than racing through the backlog.
constexpr double kStall = 0.25;
// Refreshes measured before the period is corrected.
constexpr std::int64_t kRefineOver = 240;
// How much of each frame's lag the grid of refreshes takes up: it follows the
// display's phase slowly, so a period measured a hair off neither drifts a whole
// refresh (a sudden skip) nor lets the game's time run away from real time.
constexpr double kFollow = 0.02;

}  // namespace

FrameClock::FrameClock(double step, double displayHz)
    : step_(step), nominal_(displayHz > 0 ? 1 / displayHz : step), period_(nominal_) {}

void FrameClock::restart() {
    anchored_ = false;
    owed_ = 0;
    probed_ = 0;
    early_ = recent_ = 0;
}

int FrameClock::frameShown(double now) {
    if (!anchored_ || now - last_ > kStall) {
        anchored_ = true;
        last_ = grid_ = windowStart_ = now;
        windowRefreshes_ = 0;
        owed_ = 0;
        return 1;
    }
    const double since = now - last_;
    last_ = now;
    if (mode_ == Mode::Probing) {
        // Until the display is known, real time as measured.
        probe_[std::size_t(probed_++)] = since;
        if (probed_ == kProbe) choose();
        grid_ = windowStart_ = now;
        windowRefreshes_ = 0;
        return advance(since);
    }
    const double before = grid_;
    grid_ += double(std::max<std::int64_t>(0, std::llround((now - grid_) / period_))) * period_;
    if (mode_ == Mode::Display) {
        grid_ += kFollow * (now - grid_);
        // A swap that keeps coming back well before a refresh does not wait for one.
        if (since < period_ / 2) ++early_;
        if (++recent_ == 16) {
            if (early_ >= 8) {
                mode_ = Mode::Clock;
                period_ = step_;
                grid_ = now;
            }
            early_ = recent_ = 0;
        }
        refine(now, since);
    }
    return advance(grid_ - before);
}

double FrameClock::wakeAt() const { return mode_ == Mode::Clock && anchored_ ? grid_ + period_ : 0; }

// The probe's median frame is a whole number of the display mode's refreshes when the
// swap waits for them (one, or more for frames too slow for one); well under one, or
// quicker than the game's steps, the swap returns at its own pace and the clock must
// set it. Anything else (frames slowed by the start, a window being resized, a renderer
// slower than the steps) says nothing yet: measure again, on real time meanwhile.
void FrameClock::choose() {
    probed_ = 0;
    std::array<double, kProbe> sorted = probe_;
    std::nth_element(sorted.begin(), sorted.begin() + kProbe / 2, sorted.end());
    const double median = sorted[kProbe / 2];
    const double ratio = median / nominal_;
    const double whole = std::round(ratio);
    if (whole >= 1 && std::abs(ratio - whole) < 0.1 * whole) {
        mode_ = Mode::Display;
        period_ = median / whole;
    } else if (ratio < 0.5 || median < 0.75 * step_) {
        mode_ = Mode::Clock;
        period_ = step_;
    }
}

// The display's own period, from the time a few seconds of refreshes took (each frame
// counted as the whole refreshes it lasted): the mode's rate is a rounded number, and
// the swaps' jitter averages out over that many.
void FrameClock::refine(double now, double since) {
    windowRefreshes_ += std::llround(since / period_);
    if (windowRefreshes_ < kRefineOver) return;
    const double measured = (now - windowStart_) / double(windowRefreshes_);
    windowStart_ = now;
    windowRefreshes_ = 0;
    if (std::abs(measured - period_) > 0.1 * period_) return;
    period_ = measured;
}

int FrameClock::advance(double gameSeconds) {
    owed_ += gameSeconds;
    const int steps = std::max(0, int(std::floor(owed_ / step_ + kLead)));
    owed_ -= steps * step_;
    return steps;
}

void PaceStats::frame(double now, int steps, double step) {
    if (!started_) {
        started_ = true;
        first_ = last_ = now;
        return;
    }
    const double interval = now - last_;
    last_ = now;
    gameSeconds_ += steps * step;
    sum_ += interval;
    sumSquares_ += interval * interval;
    shortest_ = frames_ == 0 ? interval : std::min(shortest_, interval);
    longest_ = std::max(longest_, interval);
    ++frames_;
}

std::string PaceStats::line() const {
    if (frames_ == 0) return "pace: no frames";
    const double mean = sum_ / double(frames_);
    const double sd = std::sqrt(std::max(0.0, sumSquares_ / double(frames_) - mean * mean));
    char text[160];
    std::snprintf(
        text, sizeof text, "pace: %.1f frames/s, game at %.4fx real time, intervals %.2f ms (sd %.2f, %.2f..%.2f)",
        double(frames_) / span(), gameSeconds_ / span(), mean * 1e3, sd * 1e3, shortest_ * 1e3, longest_ * 1e3);
    return text;
}

}  // namespace hdk
