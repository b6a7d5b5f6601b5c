// How many fixed game steps each shown frame runs, on a display of any rate.
//
// The game always steps 1/60 s. The window shows a frame per refresh of its display
// (vsync) and tells the clock when each one came back; the clock answers with the steps
// the next frame runs, so that the game keeps real time, spread as evenly as the two
// rates allow: at 75 Hz one frame in five runs none (its picture repeats), at 144 Hz a
// step is shown for two or three refreshes in a fixed pattern, at 50 Hz one frame in
// five runs two, and a frame that missed a refresh is followed by one that catches up.
//
// Frame times are snapped to whole refreshes of the display, whose period is measured
// rather than taken from the display mode, so the small jitter of a swap's return never
// turns into a skipped or doubled step (a 59.94 Hz display doubles one step in a
// thousand frames, as real time asks). Where the swap does not wait for the display (no vsync,
// many remote desktops, software rendering under Xvfb) the clock paces instead: the host
// sleeps until wakeAt(), one step a frame on a fixed grid, so nothing drifts over minutes.
// Until the frames say which it is (the first quarter second, or longer while they come
// at no steady pace), the steps follow the time each frame took.
//
// Times are seconds on a monotonic clock, given by the caller: the unit never reads a
// clock itself, so it runs the same on a simulated one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace hdk {

class FrameClock {
public:
    // `step` is the game's interval; `displayHz` the rate the display mode reports (0 when
    // unknown: 60 is assumed), used only to tell a display that waits from one that does not.
    FrameClock(double step, double displayHz);

    // After the loop waited (window hidden, paused in the background): the next frame
    // starts a new schedule, with no catch-up for the time away.
    void restart();

    // A frame came back from the display at `now`; returns the steps the next frame runs.
    int frameShown(double now);

    // When the host takes its next frame: where the clock paces, the next point of its
    // grid; where the display paces, 0 (no waiting).
    double wakeAt() const;

    // Whether the swap is found to wait for the display.
    bool displayPaces() const { return mode_ == Mode::Display; }
    // "the display", "the clock" (the swap does not wait) or "the swap" (not known yet
    // whether it waits: frames come as it returns, steps follow the time they took).
    const char* pacedBy() const {
        return mode_ == Mode::Display ? "the display" : mode_ == Mode::Clock ? "the clock" : "the swap";
    }
    // The display's measured refresh period (the step where the clock paces).
    double period() const { return period_; }

private:
    enum class Mode { Probing, Display, Clock };
    static constexpr int kProbe = 15;  // frames measured before the mode is chosen

    void choose();
    void refine(double now, double since);
    int advance(double gameSeconds);

    double step_, nominal_;
    Mode mode_ = Mode::Probing;
    double period_;          // one refresh (or the step, when the clock paces)
    bool anchored_ = false;  // a first frame has come back since the restart
    double last_ = 0;        // when the last frame came back
    double grid_ = 0;        // the refresh it was snapped to
    double owed_ = 0;        // game time not yet run as steps (may be a little below 0)
    std::array<double, kProbe> probe_{};
    int probed_ = 0;
    double windowStart_ = 0;  // refinement of the period: refreshes counted since windowStart_
    std::int64_t windowRefreshes_ = 0;
    int early_ = 0, recent_ = 0;  // frames back before half a refresh, of the recent ones
};

// What the shown frames looked like over a stretch of real time, for the verbose log:
// frames a second, game speed against real time, and the spread of frame intervals.
class PaceStats {
public:
    void frame(double now, int steps, double step);
    // Seconds covered so far (0 before two frames).
    double span() const { return frames_ > 0 ? last_ - first_ : 0; }
    // "pace: 60.0 frames/s, game at 1.000x real time, intervals 16.67 ms (sd 0.05, 16.50..16.90)"
    std::string line() const;
    void reset() { *this = PaceStats(); }

private:
    bool started_ = false;
    double first_ = 0, last_ = 0, gameSeconds_ = 0;
    std::int64_t frames_ = 0;
    double sum_ = 0, sumSquares_ = 0, shortest_ = 0, longest_ = 0;
};

}  // namespace hdk
